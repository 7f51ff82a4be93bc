/*
 * Turns the Explorer's rows, statuses, filters and counts into the words, symbols and colour names
 * its views show. Most functions map one value to a text looked up through Texts, with sizes going
 * through SizeTexts and numbers through the current locale. The place card's list of facts is put
 * together from the smaller functions here, so a row and its card word a size the same way. The
 * functions keep no state between calls, apart from the cached percent formatter.
 */
#include "Features/Explorer/ExplorerFormat.h"

#include "Features/Resources/AppFormat.h"
#include "Features/Resources/ByteUnits.h"
#include "Features/Resources/FileTexts.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"
#include "Rules/RuleSet.h"

#include <QLocale>

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <limits>
#include <memory>

namespace kelvarin::ExplorerFormat {

namespace {

// The length is passed along, so a zero byte does not cut the text short. Bytes that are not valid
// UTF-8 come out as replacement characters.
QString bytesText(const std::string& value) {
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

// The title and detail are keys that go through the text lookup, while the symbol is a plain
// identifier and is not looked up.
Badge make(const char* symbol, const char* title, const char* detail) {
    return {QString::fromLatin1(symbol), Texts::text(title), Texts::text(detail)};
}

} // namespace

QString coveredDetail(const std::string& ruleID, const RuleSet& rules) {
    // An ID that matches no rule is not an error: the text then names the Cleanup section.
    const auto rule =
        std::ranges::find_if(rules.cleanupRules, [&](const CleanupRule& r) { return r.id == ruleID; });
    // The project rules (node_modules, a Rust target, a virtual environment) carry no category, yet
    // only the Developer section lists them: their module names the section as well.
    const bool developer = rule != rules.cleanupRules.end() && (rule->category == DataCategory::developer ||
                                                                rule->module == RuleModule::developer);
    const QString section = Texts::text(developer ? "Developer" : "Cleanup");
    // Both values go in with a single arg call, so a "%2" inside the rule ID would not be taken
    // for the second placeholder.
    return Texts::text("Identified by the rule %1: see %2, which handles it").arg(bytesText(ruleID), section);
}

std::optional<Badge> badge(const ExplorerItemStatus& status, const RuleSet& rules) {
    using Case = ExplorerItemStatus::Case;
    const QString detail = status.detail ? bytesText(*status.detail) : QString();
    // Without a default label the compiler can warn about a status that has no case. The return
    // after the switch catches a value outside the enum.
    switch (status.kind) {
    case Case::available:
    case Case::insideChecked:
    case Case::listedFile:
        return std::nullopt;
    case Case::package:
        // Tests whether a detail is present, not whether it has text, because the second form of
        // the badge puts the detail into both its title and its explanation.
        if (!status.detail)
            return make("lock.fill", "Package",
                        "A package, or a folder holding one: manage it in the app it belongs to");
        return Badge{QStringLiteral("lock.fill"), Texts::filled("Manage in %@", detail),
                     Texts::filled("A library or package, or a folder holding one: manage it in %@", detail)};
    case Case::otherDisk:
        return Badge{
            QStringLiteral("eye"), Texts::filled("On %@", detail),
            Texts::filled("On %@, not the startup disk: it can be looked at but not sent to Review", detail)};
    case Case::covered:
        return Badge{QStringLiteral("checkmark.shield"), Texts::text("Cleanup rule"),
                     coveredDetail(status.detail.value_or(""), rules)};
    case Case::inReview:
        return make("tray.full", "In Review", "Already waiting in Review");
    case Case::moved:
        return make("trash", "In Trash", "Moved to the Trash by a cleanup; put it back from Recovery");
    case Case::holdsMoved:
        return make("trash", "Changed",
                    "Something inside was moved to the Trash by a cleanup: scan again to pick it");
    case Case::appData:
        return make("lock.fill", "App data", "In your Library: app data is managed by its app");
    case Case::outsideHome:
        return make("lock.fill", "Outside Home",
                    "Outside your home folder: system files, other volumes and the Trash are not cleaned "
                    "from here");
    case Case::cloud:
        return make("icloud", "iCloud",
                    "Kept in sync with the cloud, or holds content that is only in the cloud");
    case Case::unreadable:
        return make("lock.fill", "Can't read",
                    "It, or something inside, could not be read, so its size is not known");
    case Case::disconnected:
        return make("externaldrive.badge.xmark", "Disconnected",
                    "The disk is not connected: this is the last result");
    case Case::ignored:
        return make("eye.slash", "Ignored",
                    "In a folder you ignore, or holding one: change it in Settings, Scanning");
    case Case::tooBroad:
        return make("lock.fill", "Too broad",
                    "Too broad to move as one item: open it and pick what is inside");
    case Case::holdsMount:
        // The clean's own reason for such a folder, so both say the same.
        return make("externaldrive", "Disk inside",
                    "A disk is mounted inside it: open it and pick what is inside");
    }
    return std::nullopt;
}

QString displayName(ExplorerRow::Kind kind, const std::string& name, std::int64_t itemCount) {
    // The stored name is ignored for such a row, in line with largestItems, which leaves it empty.
    if (kind == ExplorerRow::Kind::smallFiles)
        return Texts::counted("%lld small files", itemCount);
    return bytesText(name);
}

QString kindTitle(ExplorerRow::Kind kind) {
    using Kind = ExplorerRow::Kind;
    switch (kind) {
    case Kind::folder:
        return Texts::text("Folder");
    case Kind::file:
    case Kind::listedFile:
        return Texts::text("File");
    case Kind::package:
        return Texts::text("Package");
    case Kind::smallFiles:
        return Texts::text("Small files");
    case Kind::unreadable:
        return Texts::text("Could not be read");
    case Kind::other:
        return Texts::text("Alias or special file");
    }
    return {};
}

QString sizeText(std::int64_t bytes, bool isUnknown, bool isLowerBound) {
    // Unknown wins over the lower bound, so an unreadable row never shows a figure with a plus
    // sign, even when its subtree is incomplete too.
    if (isUnknown)
        return Texts::text("Unknown");
    const QString size = SizeTexts::formatBytes(bytes);
    return isLowerBound ? Texts::filled("%@+", size) : size;
}

bool isMountedDisk(const ExplorerRow& row) {
    // The flag alone is not enough: a mount point whose row has the unreadable kind keeps its size
    // and count facts.
    return row.kind == ExplorerRow::Kind::folder && row.flags.contains(NodeFlags::mountPoint);
}

QString mountedDiskText() {
    return Texts::text("A disk is mounted here");
}

// Takes a fraction, so 0.25 reads as 25 percent. The cached name and formatter are changed without
// a lock, so calls must come from one thread at a time.
QString shareText(double share) {
    // One formatter per locale: made again only when the current locale changes.
    static std::string localeName;
    static std::unique_ptr<icu::NumberFormat> formatter;
    const QLocale locale;
    const std::string wanted = locale.bcp47Name().toStdString();
    // A null formatter also leads here, so a locale that failed is tried again on each call, not
    // remembered as failed.
    if (!formatter || wanted != localeName) {
        UErrorCode status = U_ZERO_ERROR;
        formatter.reset(
            icu::NumberFormat::createPercentInstance(icu::Locale::forLanguageTag(wanted, status), status));
        // On failure the pointer is cleared, which sends this call to the plain fallback below.
        if (U_FAILURE(status))
            formatter.reset();
        localeName = wanted;
    }
    if (!formatter)
        return locale.toString(std::lround(share * 100)) + locale.percent();
    icu::UnicodeString text;
    formatter->format(share, text);
    // Both sides hold UTF-16 units, so the buffer can be read as it is. The length is needed
    // because the buffer need not end in a zero, and QString takes its own copy before the local
    // text goes away.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString categoryColorName(const std::optional<DataCategory>& category) {
    return category ? QString::fromLatin1(name(*category).data(), qsizetype(name(*category).size()))
                    : QString();
}

std::int64_t leftOutTotal(const ExplorerPicking::LeftOut& leftOut) {
    std::int64_t total = 0;
    // The same five counts are listed in leftOutSummary, so a new one has to be added in both
    // places.
    for (const std::int64_t count :
         {leftOut.changed, leftOut.synced, leftOut.unreadable, leftOut.notAllowed, leftOut.notChecked}) {
        // The builtin returns true when the sum does not fit, and the limit is returned at once.
        // Counts are taken to be zero or more, since the limit used is the upper one.
        if (__builtin_add_overflow(total, count, &total))
            return std::numeric_limits<std::int64_t>::max();
    }
    return total;
}

QString leftOutSummary(const ExplorerPicking::LeftOut& leftOut) {
    QStringList lines;
    // The order here is the order of the lines shown.
    const std::pair<const char*, std::int64_t> counts[] = {
        {"Changed or gone since the scan: %1", leftOut.changed},
        {"Kept in sync with the cloud: %1", leftOut.synced},
        {"Could not be read: %1", leftOut.unreadable},
        {"Can no longer go to Review: %1", leftOut.notAllowed},
        {"Not checked, the add stopped: %1", leftOut.notChecked},
    };
    for (const auto& [key, count] : counts) {
        if (count >= 1)
            lines.push_back(Texts::text(key).arg(count));
    }
    // Added even when each count is 0, so the summary is never empty of lines.
    lines.push_back(Texts::text("Scan again to see them as they are now"));
    return lines.join(QLatin1Char('\n'));
}

QString orderTitle(ExplorerOrder::Key key) {
    switch (key) {
    case ExplorerOrder::Key::size:
        return Texts::text("Size");
    case ExplorerOrder::Key::name:
        return Texts::text("Name");
    case ExplorerOrder::Key::modified:
        return Texts::text("Modified");
    case ExplorerOrder::Key::files:
        return Texts::text("Files");
    }
    return {};
}

QString orderValue(const ExplorerOrder& order) {
    // One arg call fills both places, so a translation may swap %1 and %2.
    return Texts::text("%1, %2").arg(orderTitle(order.key),
                                     Texts::text(order.ascending ? "ascending" : "descending"));
}

QString kindTitle(LargeFileKind kind) {
    return fileKindTitle(kind);
}

QString kindSymbol(LargeFileKind kind) {
    // Symbols need not be unique: archives and backups share one, so a kind cannot be told from
    // its symbol.
    switch (kind) {
    case LargeFileKind::video:
        return QStringLiteral("film");
    case LargeFileKind::image:
        return QStringLiteral("photo");
    case LargeFileKind::document:
        return QStringLiteral("doc.text.fill");
    case LargeFileKind::archive:
    case LargeFileKind::backup:
        return QStringLiteral("shippingbox.fill");
    case LargeFileKind::installer:
        return QStringLiteral("opticaldiscdrive");
    case LargeFileKind::package:
        return QStringLiteral("square.grid.2x2.fill");
    case LargeFileKind::other:
        return QStringLiteral("doc");
    }
    return {};
}

QString kindsValue(const std::set<LargeFileKind>& kinds) {
    // An empty set means no restriction, matching isActive, where it does not make the filter
    // active.
    if (kinds.empty())
        return Texts::text("All kinds");
    if (kinds.size() == 1)
        return kindTitle(*kinds.begin());
    return Texts::counted("%lld kinds", qint64(kinds.size()));
}

std::vector<SizeBounds> sizePresets(ByteUnits units) {
    // The thresholds below are written in decimal bytes, 10'000'000 for 10 MB, and converted to
    // the units asked for. The bounds therefore change with the unit setting, and a stored bound
    // may match no preset after a switch.
    const auto in = [units](std::int64_t decimal) {
        return ByteUnitsMath::convert(decimal, ByteUnits::decimal, units);
    };
    // The empty first entry has neither bound, which sizeTitle words as any size. The last is the
    // one preset with a maximum.
    return {{},
            {in(10'000'000), std::nullopt},
            {in(100'000'000), std::nullopt},
            {in(1'000'000'000), std::nullopt},
            {in(10'000'000'000), std::nullopt},
            {std::nullopt, in(1'000'000)}};
}

QString sizeTitle(const std::optional<std::int64_t>& minimum, const std::optional<std::int64_t>& maximum) {
    // Both bounds are tested first, since either of the single tests would match as well and hide
    // the other bound.
    if (minimum && maximum)
        return Texts::text("%1 to %2")
            .arg(SizeTexts::formatBytes(*minimum), SizeTexts::formatBytes(*maximum));
    if (minimum)
        return Texts::filled("Over %@", SizeTexts::formatBytes(*minimum));
    if (maximum)
        return Texts::filled("Under %@", SizeTexts::formatBytes(*maximum));
    return Texts::text("Any size");
}

QString modifiedTitle(const ExplorerFilter::Modified& modified) {
    using Case = ExplorerFilter::Modified::Case;
    using Period = ExplorerFilter::Period;
    switch (modified.kind) {
    case Case::any:
        return Texts::text("Any time");
    // The chosen dates do not appear in the title, whichever ends are set.
    case Case::between:
        return Texts::text("Custom dates");
    case Case::olderThan:
        switch (modified.period) {
        case Period::week:
            return Texts::text("Over a week ago");
        case Period::month:
            return Texts::text("Over a month ago");
        case Period::sixMonths:
            return Texts::text("Over 6 months ago");
        case Period::year:
            return Texts::text("Over a year ago");
        }
        // Reached when the period matches no case above. It leaves the outer switch for the empty
        // title, where falling through would word the condition as newer than.
        break;
    case Case::newerThan:
        switch (modified.period) {
        case Period::week:
            return Texts::text("In the last week");
        case Period::month:
            return Texts::text("In the last month");
        case Period::sixMonths:
            return Texts::text("In the last 6 months");
        case Period::year:
            return Texts::text("In the last year");
        }
        break;
    }
    return {};
}

QString searchTitle(const QString& scopeTitle) {
    return Texts::filled("Results in %@", scopeTitle);
}

QString searchCountText(std::int64_t held, std::int64_t total) {
    // With 200 held of 1,250 both numbers are shown. Once held reaches the total, the count alone
    // is enough.
    if (held < total)
        return Texts::text("%1 of %2 shown")
            .arg(QLocale().toString(qlonglong(held)), QLocale().toString(qlonglong(total)));
    return Texts::counted("%lld results", total);
}

QString bannerMessage(ExplorerBanner banner) {
    switch (banner) {
    case ExplorerBanner::stopped:
        return Texts::text("The scan was stopped, so some folders are missing or incomplete.");
    case ExplorerBanner::partial:
        return Texts::text("Some folders changed during the scan, so this result is incomplete.");
    case ExplorerBanner::disconnected:
        // Gives no message, so a caller has to be ready for an empty text.
        return {};
    }
    return {};
}

QString dateText(std::optional<std::chrono::system_clock::time_point> date) {
    if (!date || date->time_since_epoch().count() <= 0)
        return Texts::text("Unknown");
    return AppFormat::dayText(*date);
}

// The order of the pushes is the order on the card. For a plain row, 4,096 bytes on disk with a
// logical size of 100 gives seven facts, and equal sizes give six.
std::vector<Fact> facts(const ExplorerRow& row, const ExplorerRow::Facts& values,
                        const ExplorerDetails& details) {
    const bool unreadable = row.flags.contains(NodeFlags::unreadable);
    const bool incomplete = row.flags.contains(NodeFlags::subtreeIncomplete);
    std::vector<Fact> made;
    if (isMountedDisk(row)) {
        made.push_back({Texts::text("On disk"), mountedDiskText()});
    } else {
        made.push_back({Texts::text("On disk"), sizeText(values.allocated, unreadable, incomplete)});
        // Left out for an unreadable row, whose space on disk already reads as unknown, so that a
        // logical size does not stand beside it as if it were known.
        if (values.allocated != values.logical && !unreadable)
            made.push_back({Texts::text("Size"), SizeTexts::formatBytes(values.logical)});
        made.push_back({Texts::text("Files"), QLocale().toString(qlonglong(values.itemCount))});
    }
    made.push_back({Texts::text("Modified"), dateText(values.modified)});
    // The flag separates facts not read yet from a date that could not be had. The date is absent
    // in both cases, but the second reads as unknown.
    made.push_back({Texts::text("Last opened"),
                    details.hasFacts ? dateText(details.lastOpened) : Texts::text("Reading…")});
    // Tested from worst to mildest, so an unreadable row that is also incomplete gets the stronger
    // word. The interrupted flag counts here but adds no plus sign to the size, which follows the
    // incomplete flag alone.
    const char* access = unreadable                                                 ? "Can't read"
                         : incomplete || row.flags.contains(NodeFlags::interrupted) ? "Partly readable"
                                                                                    : "Readable";
    made.push_back({Texts::text("Access"), Texts::text(access)});
    // No file here is ever cloud-only, so no cloud fact is shown.
    return made;
}

} // namespace kelvarin::ExplorerFormat
