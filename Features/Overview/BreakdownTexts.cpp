/*
 * Turns a storage breakdown into the texts and figures that the bar, the legend, the cards and
 * their rows display. Small shared steps sit underneath: one table holds the wording of the
 * groups, one function marks a size that may be short with "+", and one converts raw name bytes
 * for display. The builders of the card, the legend and the bar reading all use these, so a group
 * reads the same in each of them. Nothing is kept between calls, so a changed breakdown needs a
 * new call.
 */
#include "Features/Overview/BreakdownTexts.h"
#include "FileSystemPrimitives/PathComponents.h"

#include "Features/Overview/BreakdownBarLayout.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"
#include "Rules/DeveloperCatalog.h"

#include <algorithm>

namespace kelvarin::BreakdownTexts {

namespace {

bool isCounting(const StorageBreakdown& breakdown) {
    return breakdown.state.kind == StorageBreakdown::State::Kind::counting;
}

struct GroupTexts {
    const char* title;
    const char* subtitle;
    const char* symbol;
};

// The title and subtitle are keys that still go through Texts::text, while the symbol name is used
// as it stands. The pointers refer to string literals, so a copied struct stays valid.
GroupTexts textsOf(BreakdownGroup group) {
    switch (group) {
    case BreakdownGroup::applications:
        return {"Applications", "Apps and their installers", "square.grid.2x2.fill"};
    case BreakdownGroup::appData:
        return {"App data", "Settings, caches and files apps keep", "books.vertical.fill"};
    case BreakdownGroup::documents:
        return {"Documents", "Your documents, downloads and desktop", "doc.text.fill"};
    case BreakdownGroup::media:
        return {"Media", "Photos, music, movies and their libraries", "photo.on.rectangle.angled"};
    case BreakdownGroup::developer:
        return {"Developer data", "Build output, simulators and toolchains", "hammer.fill"};
    case BreakdownGroup::system:
        return {"System", "macOS and its support files", "gearshape.fill"};
    case BreakdownGroup::other:
        return {"Other", "Data no rule recognizes", "folder.fill"};
    }
    // Reached only by a value outside the enumerators, which then reads as Other. With no default
    // case above, the compiler can warn when a new group has no texts.
    return {"Other", "Data no rule recognizes", "folder.fill"};
}

// The catalog's title of a rule; none for a rule the catalog only knows by its made-up fallback.
std::optional<QString> recognizedTitle(const CleanupRule& rule) {
    const DeveloperCatalog::Item item = DeveloperCatalog::item(rule.id);
    // The fallback is told by three values together: the folder symbol, no app and the generic
    // noun. A catalog entry that should keep its title must differ in at least one of them.
    if (item.symbol == "folder.fill" && !item.app && item.noun == DeveloperCatalog::Noun::items)
        return std::nullopt;
    // A made-up title is shown as it is; a title from the catalog is a key to translate.
    return item.isTitleMadeUp ? displayText(item.title) : Texts::text(item.title.c_str());
}

bool listsChildren(const CleanupRule& rule) {
    return std::ranges::any_of(rule.paths, [](const std::string& path) { return path.ends_with("/*"); });
}

} // namespace

QString displayText(const std::string& bytes) {
    // Passing the length keeps a zero byte inside the name from ending the text early.
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString groupTitle(BreakdownGroup group, bool counting) {
    if (group == BreakdownGroup::other && counting)
        return Texts::text("Not sorted yet");
    return Texts::text(textsOf(group).title);
}

QString groupSymbol(BreakdownGroup group) {
    return QString::fromLatin1(textsOf(group).symbol);
}

QString sizeText(std::int64_t bytes, bool isLowerBound) {
    const QString size = SizeTexts::formatBytes(bytes);
    return isLowerBound ? Texts::filled("%@+", size) : size;
}

QString shareText(double fraction, const QLocale& locale) {
    // A fraction of 1.2 reads as 100 % and a negative one as 0 %.
    const double f = std::clamp(fraction, 0.0, 1.0);
    // The digit test below compares tenths with whole per cents. 0.053 gives 53 against 50, so one
    // digit: 5.3. 0.0504 gives 50 against 50, so 5. 0.0996 gives 100 on both sides and reads 10,
    // not 10.0.
    const double percent = f * 100;
    // Below 10 %, up to one fraction digit (5.3 %, 5 %); otherwise whole per cents.
    const int digits = (f > 0 && f < 0.1 && std::round(percent * 10) != std::round(percent) * 10) ? 1 : 0;
    return locale.toString(percent, 'f', digits) + locale.percent();
}

QString barAccessibilityValue(const StorageBreakdown& breakdown, const QLocale& locale) {
    QStringList parts;
    for (const auto& segment : BreakdownBarLayout::segments(breakdown)) {
        const QString size = SizeTexts::formatBytes(segment.bytes);
        switch (segment.fill) {
        case BreakdownBarLayout::Fill::notScanned:
            parts << Texts::filled("Not scanned, %@", size);
            break;
        case BreakdownBarLayout::Fill::uncounted:
            parts << Texts::filled("Not counted yet, %@", size);
            break;
        case BreakdownBarLayout::Fill::group: {
            // The unreadable count comes from the group's detail; without a detail the size stays
            // unmarked.
            const BreakdownGroupDetail* detail = breakdown.detail(segment.group);
            const bool unreadable = detail && detail->unreadableFolders >= 1;
            parts << groupTitle(segment.group, isCounting(breakdown)) + QStringLiteral(", ") +
                         sizeText(segment.bytes, unreadable);
            break;
        }
        }
    }
    // The locale supplies the separators and the last joining word, so the reading follows its
    // language.
    return locale.createSeparatedList(parts);
}

std::vector<Note> statusNotes(const StorageBreakdown::State& state, bool isSorting,
                              std::int64_t unreadableFolders, bool isOther) {
    std::vector<Note> notes;
    using Kind = StorageBreakdown::State::Kind;
    // At most one scan note is made, and it stands before the unreadable note. Any other state
    // adds no scan note, so the list can come back empty.
    if (state.kind == Kind::stopped) {
        notes.push_back(
            {QStringLiteral("stop.circle"), Texts::text("Scan stopped: the real sizes may be larger")});
    } else if (state.kind == Kind::counting) {
        // Sorting outranks the hint for Other: with both flags set, the sorting text is used.
        const char* text = isSorting ? "Sorting what the scan found"
                           : isOther ? "Still scanning: this sorts into groups when the scan finishes"
                                     : "Still scanning";
        notes.push_back({QStringLiteral("hourglass"), Texts::text(text)});
    }
    if (unreadableFolders > 0) {
        notes.push_back(
            {QStringLiteral("lock.fill"),
             Texts::filled("%@ could not be read", SizeTexts::folderCountText(unreadableFolders))});
    }
    return notes;
}

std::vector<LegendEntry> legendEntries(const StorageBreakdown& breakdown) {
    std::vector<LegendEntry> entries;
    for (const BreakdownGroupDetail& detail : breakdown.groups) {
        // Groups without bytes get no entry, so the legend can be shorter than breakdown.groups.
        if (detail.bytes <= 0)
            continue;
        entries.push_back(LegendEntry{detail.group, groupTitle(detail.group, isCounting(breakdown)),
                                      sizeText(detail.bytes, detail.unreadableFolders > 0),
                                      detail.group == BreakdownGroup::other});
    }
    // An absent value and a zero both add no entry. The entry is muted like Other, and its missing
    // group tells the two apart.
    if (breakdown.notScanned && *breakdown.notScanned > 0) {
        entries.push_back(LegendEntry{std::nullopt, Texts::text("Not scanned"),
                                      SizeTexts::formatBytes(*breakdown.notScanned), true});
    }
    return entries;
}

// Fills a card in one of two ways: the largest card sums its own items, a group card takes the
// totals stored in the group's detail. Both leave bytes, places and lowerBound behind, which the
// shared end turns into the size, share and count texts.
CardValues cardValues(const BreakdownCardContent& content, const StorageBreakdown& breakdown,
                      const QLocale& locale) {
    CardValues values;
    const bool counting = isCounting(breakdown);
    const bool stopped = breakdown.state.kind == StorageBreakdown::State::Kind::stopped;
    // Summed over all groups because the largest card spans them; a group without a detail falls
    // back to this sum too.
    std::int64_t allUnreadable = 0;
    for (const BreakdownGroupDetail& detail : breakdown.groups)
        allUnreadable += detail.unreadableFolders;

    std::int64_t bytes = 0;
    std::int64_t places = 0;
    // A stopped scan makes the size a lower bound from the start; the branches can only add
    // further reasons, never take this one back.
    bool lowerBound = stopped;
    if (content.isLargest()) {
        values.title = Texts::text("Largest");
        values.subtitle = Texts::text("Apps, folders and recognized data");
        values.symbol = QStringLiteral("list.number");
        values.heading = Texts::text("Largest apps, folders and data");
        values.items = breakdown.largest;
        // The sum covers the listed items only, and a single lower bound among them marks the
        // whole sum with "+".
        for (const BreakdownItem& item : values.items) {
            bytes += item.bytes;
            lowerBound = lowerBound || item.isLowerBound;
        }
        places = static_cast<std::int64_t>(values.items.size());
        values.unreadableFolders = allUnreadable;
        values.showsEmptyText = values.items.empty();
    } else {
        // Content that is not the largest list must carry a group.
        const BreakdownGroup group = *content.group;
        const GroupTexts texts = textsOf(group);
        values.isOther = group == BreakdownGroup::other;
        values.title = groupTitle(group, counting);
        values.subtitle = values.isOther && counting
                              ? Texts::text("Data the scan has not sorted into a group yet")
                              : Texts::text(texts.subtitle);
        values.symbol = QString::fromLatin1(texts.symbol);
        values.heading = Texts::filled("Largest in %@", values.title);
        if (const BreakdownGroupDetail* d = breakdown.detail(group)) {
            values.items = d->largest;
            bytes = d->bytes;
            lowerBound = lowerBound || d->unreadableFolders > 0;
            // Listed rows plus those folded into the remainder: 5 listed and 12 remaining make 17
            // places.
            places = d->remainingCount + static_cast<std::int64_t>(d->largest.size());
            values.unreadableFolders = d->unreadableFolders;
            values.showsRemainder = d->remainingBytes >= 1;
            values.remainderBytes = d->remainingBytes;
            values.remainderCount = d->remainingCount;
            // Needs no rows and no bytes left over, so the empty text never stands beside a
            // remainder.
            values.showsEmptyText = values.items.empty() && d->remainingBytes == 0;
        } else {
            values.unreadableFolders = allUnreadable;
            values.showsEmptyText = true;
        }
    }
    values.sizeTitle = Texts::text(counting ? "So far" : "Size");
    values.sizeValue = sizeText(bytes, lowerBound);
    // A scale below 1 gives a share of 0 instead of dividing by zero. 50 bytes on a scale of 200
    // give 0.25, shown as 25 %.
    const double fraction =
        breakdown.scale >= 1 ? static_cast<double>(bytes) / static_cast<double>(breakdown.scale) : 0.0;
    values.shareValue = shareText(fraction, locale);
    values.placesValue = locale.toString(static_cast<qlonglong>(places));
    return values;
}

QString remainderCountText(std::int64_t count) {
    return Texts::counted("%lld items", count);
}

QString itemTitle(const BreakdownItem& item) {
    if (std::holds_alternative<BreakdownItem::Package>(item.kind))
        return displayText(withoutExtension(item.name));
    // Only this exact ending is cut, four characters: "Editor.app" reads "Editor", while
    // "Editor.APP" stays whole.
    if (std::holds_alternative<BreakdownItem::App>(item.kind) && item.name.ends_with(".app"))
        return displayText(item.name.substr(0, item.name.size() - 4));
    if (const auto* recognized = std::get_if<BreakdownItem::Recognized>(&item.kind)) {
        const auto title = recognizedTitle(recognized->rule);
        // The rule's title names the rule's whole folder or a group of its matches; one child of a
        // folder whose children match one by one keeps its own name.
        if (title && (recognized->isGroup || !listsChildren(recognized->rule)))
            return *title;
        // Under this rule a row is named after the project taken from the folder name; for other
        // rules the item's own name below is used.
        if (recognized->rule.id == "xcode.derived-data")
            return displayText(DeveloperCatalog::derivedDataProjectName(item.name));
    }
    return displayText(item.name);
}

QString itemSubtitle(const BreakdownItem& item) {
    QString label;
    if (const auto* package = std::get_if<BreakdownItem::Package>(&item.kind)) {
        // Only the owner "Applications" is translated. Another owner is shown as its own name, and
        // a missing one reads "Package".
        label = package->facts.owner
                    ? (*package->facts.owner == "Applications" ? Texts::text("Applications")
                                                               : displayText(*package->facts.owner))
                    : Texts::text("Package");
    } else if (const auto* recognized = std::get_if<BreakdownItem::Recognized>(&item.kind)) {
        const auto title = recognizedTitle(recognized->rule);
        // This is the case in which itemTitle keeps the child's own name, so the rule's title is
        // given here. In the other cases the tool's name is the label.
        if (title && !recognized->isGroup && listsChildren(recognized->rule)) {
            label = *title;
        } else {
            const DeveloperCatalog::Tool tool = DeveloperCatalog::tool(recognized->rule.ecosystem);
            label = tool.isNamePlain ? displayText(tool.name) : Texts::text(tool.name.c_str());
        }
    } else if (std::holds_alternative<BreakdownItem::App>(item.kind)) {
        label = Texts::text("App");
    } else if (std::holds_alternative<BreakdownItem::Folder>(item.kind)) {
        label = Texts::text("Folder");
    } else {
        label = Texts::text("File");
    }
    return label + QStringLiteral(" in ") + displayText(item.location);
}

QString itemSizeText(const BreakdownItem& item) {
    const QString size = SizeTexts::formatBytes(item.bytes);
    // Counting outranks the lower bound: an item with both flags reads "Counting" and the size,
    // without "+".
    if (item.isCounting)
        return Texts::filled("Counting %@", size);
    if (item.isLowerBound)
        return Texts::filled("%@+", size);
    return size;
}

} // namespace kelvarin::BreakdownTexts
