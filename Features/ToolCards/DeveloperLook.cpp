/*
 * Turns the report's items, tools and statuses into the translated strings, symbol and colour
 * names, and value maps that the Developer screens show. No state is kept here between calls: the
 * wording comes from the arguments, the catalog and one constant table, and the current moment is
 * passed in wherever a date is shown. An empty optional stands for something unreadable or not
 * applicable, and ends as a fallback text or an empty string. Functions that take an item read its
 * rule without testing it, so an item must have its rule set. The text from reviewLabel is meant
 * to be handed on to reviewControl, which words its hint by whether that label is empty.
 */
#include "Features/ToolCards/DeveloperLook.h"

#include "Cleanup/ToolObject.h"
#include "Features/Resources/RelativeDates.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"
#include "Features/Review/ToolStatusText.h"
#include "Features/ToolCards/DeveloperProjects.h"
#include "Features/ToolCards/DeveloperTexts.h"
#include "Rules/DeveloperCatalog.h"

#include <QLocale>

#include <algorithm>

namespace kelvarin::DeveloperLook {

namespace {

using Kind = DeveloperStatus::Kind;

// The kind is optional so that the absence of a status can have a row of its own and be looked up
// by the same comparison as a real kind.
struct StatusRow {
    std::optional<Kind> kind;
    DeveloperStatusLook look;
};

// The status rules, beside the enumeration they present; the last row is an unreadable item.
constexpr StatusRow statusRows[] = {
    {Kind::safe, {"Safe to clean", "Safe", "checkmark", "success"}},
    {Kind::check, {"Check first", "Check", "exclamationmark", "warning"}},
    {Kind::keep, {"Keep", "Keep", "lock.fill", "neutral"}},
    {Kind::inUse, {"In use", "In use", "clock.fill", "neutral"}},
    {Kind::unchecked, {"Could not be checked", "Unknown", "questionmark", "neutral"}},
    {Kind::recent, {"Changed recently: kept for now", "Recent", "clock.fill", "neutral"}},
    {Kind::manage, {"Manage in %@", "Manage", "lock.fill", "neutral"}},
    {std::nullopt, {"Could not be read", "Unreadable", "lock.fill", "neutral"}},
};

// Takes text that is shown as written. The length is passed along, so a zero byte inside the
// string does not cut it short, unlike in translated, which hands over a C string.
QString qtext(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString translated(const std::string& key) {
    return Texts::text(key.c_str());
}

// The relative date of a moment, never in the future.
QString relative(Date then, Date now) {
    return RelativeDates::numericText(std::min(then, now), now);
}

std::int64_t entryBytes(const DeveloperItem& item) {
    return item.entryBytes();
}

} // namespace

// An empty kind equals the row whose kind is empty, so it needs no branch of its own.
DeveloperStatusLook status(const std::optional<Kind>& kind) {
    for (const StatusRow& row : statusRows)
        if (row.kind == kind)
            return row.look;
    // A kind without a row ends here and reads as unreadable. This takes the last row by position,
    // so new rows must go above it.
    return statusRows[std::size(statusRows) - 1].look;
}

// Only the text for manage holds a %@, so only that kind goes through filled. The app's name is
// data and is put in untranslated.
QString statusText(const std::optional<DeveloperStatus>& value) {
    const DeveloperStatusLook look = status(value ? std::optional(value->kind) : std::nullopt);
    if (value && value->kind == Kind::manage)
        return Texts::filled(look.text, qtext(value->app));
    return Texts::text(look.text);
}

// The symbol and ramp are identifiers for the screens to look up, not prose, so they skip
// translation. The two texts are translated.
QVariantMap statusMap(const std::optional<DeveloperStatus>& value) {
    const DeveloperStatusLook look = status(value ? std::optional(value->kind) : std::nullopt);
    return {{"text", statusText(value)},
            {"shortText", Texts::text(look.shortText)},
            {"symbol", QString::fromLatin1(look.symbol)},
            {"ramp", QString::fromLatin1(look.ramp)}};
}

double barWidth(std::int64_t bytes, std::int64_t largest, double track) {
    if (bytes < 1 || largest < 1)
        return 0;
    // On a track of 100, 500 of 1000 bytes gives 50, while 1 of 1000 gives 0.1 and is raised to 3
    // so that it stays visible. The product is taken in double, which avoids integer overflow and
    // a division that would round down to 0. Nothing caps the result at the track, so largest must
    // be the true maximum of the bars drawn together.
    return std::max(track * static_cast<double>(bytes) / static_cast<double>(largest), 3.0);
}

QString toolTint(const std::string& ecosystem, const std::optional<DataCategory>& ruleCategory) {
    const DeveloperCatalog::Tint tint = DeveloperCatalog::tool(ecosystem).tint;
    // A fixed tint uses its own category even if that is empty; the rule's category counts only
    // for the other tint kinds.
    const std::optional<DataCategory> category =
        tint.kind == DeveloperCatalog::Tint::Kind::fixed ? tint.category : ruleCategory;
    return category ? qtext(std::string(name(*category))) : QString();
}

QString toolName(const std::string& ecosystem) {
    const DeveloperCatalog::Tool tool = DeveloperCatalog::tool(ecosystem);
    return tool.isNamePlain ? qtext(tool.name) : translated(tool.name);
}

QString toolSummary(const std::string& ecosystem) {
    return translated(DeveloperCatalog::tool(ecosystem).summary);
}

QString figureText(DeveloperClass kind, const std::vector<DeveloperTool>& tools) {
    const QString size = SizeTexts::formatBytes(DeveloperReport::bytesOfKind(kind, tools));
    // The pnpm store's own cleanup may free less than the store holds, so a figure that includes
    // it is an upper bound. sizeText marks the same limit on the item's row with a sign.
    return DeveloperReport::includesPnpmStore(kind, tools) ? Texts::filled("Up to %@", size) : size;
}

QString toolCountText(std::size_t count) {
    return QLocale().toString(static_cast<qlonglong>(count));
}

QVariantMap facts(const std::vector<DeveloperTool>& tools, bool isIncomplete, bool hasMovedItems) {
    return {{"total", SizeTexts::formatBytes(DeveloperReport::totalBytes(tools))},
            {"safe", figureText(DeveloperClass::safe, tools)},
            {"check", figureText(DeveloperClass::check, tools)},
            {"tools", toolCountText(tools.size())},
            {"hasMovedItems", hasMovedItems},
            {"isIncomplete", isIncomplete}};
}

// The catalog gives either a finished title, in the key alone, or a pattern in the key with an
// inner title to fill it. A made-up title is shown as written and any other is translated. In the
// two-part form this choice applies to the inner title only, as the key is then a format.
QString itemTitle(const DeveloperItem& item) {
    const DeveloperCatalog::UsageTitle title = DeveloperCatalog::itemTitle(item.rule->id, item.usage);
    const bool madeUp = DeveloperCatalog::item(item.rule->id).isTitleMadeUp;
    // A rule's rows split by age share its name: the row's "Recent" pill tells them apart.
    if (!title.title)
        return madeUp ? qtext(title.key) : translated(title.key);
    return Texts::filled(title.key.c_str(), madeUp ? qtext(*title.title) : translated(*title.title));
}

QString engineName(const DeveloperItem& item, const DeveloperTool& tool) {
    const auto engine = item.engine();
    // With a single engine in the tool, its name would not tell any rows apart.
    if (!engine || tool.engines().size() < 2)
        return {};
    return Texts::text(dockerEngineName(*engine));
}

QString subtitle(const DeveloperItem& item, Date now) {
    // An anchor row describes what the tool lists rather than folders with dates, so its second
    // line is the tool's note and no date is looked up.
    if (item.anchor)
        return developerText(item.toolNote());
    const auto last = item.lastChange();
    if (!last)
        return Texts::text("Could not be read");
    const QString date = relative(*last, now);
    const CleanupRule& rule = *item.rule;
    const bool countForm =
        item.entries.size() >= 2 || rule.project ||
        std::ranges::any_of(rule.paths, [](const std::string& p) { return p.ends_with("/*"); });
    if (!countForm)
        return date;
    // The noun picks a counted key, so the number and noun are worded together. The date is
    // already finished text and goes in as a plain phrase, not as a key.
    const std::string key(DeveloperCatalog::countKey(DeveloperCatalog::item(rule.id).noun));
    return developerText(DeveloperPhrase::key(
        "%@, %@", {DeveloperPhrase::counted(key, static_cast<std::int64_t>(item.entries.size())),
                   DeveloperPhrase::plain(date.toStdString())}));
}

std::optional<DeveloperStatus> rowStatus(const DeveloperItem& item) {
    return item.status();
}

bool showsSize(const DeveloperItem& item) {
    // An anchor's size comes from the tool's listing, so there is none to show until the inventory
    // has one. sizeText asks this function too, which keeps the text and the bar in step.
    if (item.anchor)
        return item.inventory && item.inventory->listing();
    return !item.entries.empty();
}

QString sizeText(const DeveloperItem& item) {
    // An anchor counts only the bytes it can offer, while an ordinary item counts all its entries.
    if (item.anchor)
        return showsSize(item) ? SizeTexts::formatBytes(item.offerableBytes()) : QString();
    if (item.entries.empty())
        return {};
    const QString size = SizeTexts::formatBytes(entryBytes(item));
    // Both the action and the id must match, so the mark goes away if this rule is cleaned in
    // another way. A store of 2 GB then reads with a less-than-or-equal sign before its size.
    const bool partly = item.rule->action == RuleAction::toolCommand && item.rule->id == "node.pnpm-store";
    return partly ? QStringLiteral("\u2264 ") + size : size;
}

QString sizeToolTip(const DeveloperItem& item) {
    // This must stay the same test as the one in sizeText, since the tooltip explains the sign put
    // there.
    if (item.rule->action == RuleAction::toolCommand && item.rule->id == "node.pnpm-store")
        return Texts::text("The tool's own cleanup frees only what is no longer in use");
    return {};
}

QString reviewLabel(const DeveloperItem& item) {
    const auto kind = item.rule->objects;
    if (!kind)
        return {};
    // Blocked objects are left out, because the label names what the button would add: five images
    // with two blocked are announced as 3 images. The build cache is named by its title instead of
    // a count.
    const auto offered =
        std::ranges::count_if(item.objects, [](const DeveloperObject& object) { return !object.blocked; });
    const QString noun = *kind == ToolObjectKind::dockerBuildCache
                             ? translated(DeveloperCatalog::item(item.rule->id).title)
                             : developerText(DeveloperObjectLine::countText(offered, *kind));
    return Texts::filled("Add %@ to Review, can't be put back", noun);
}

QString impactText(const DeveloperItem& item) {
    // A project item has an impact sentence only when it is inactive. For the other usages this
    // stays empty and usageReason explains the row.
    if (item.usage && item.usage != ProjectUsage::inactive)
        return {};
    // Read as the tray reads it: in the Linux wording, and for the objects of a Docker engine that
    // keeps no disk image, without the disk image; an engine's item says so before it lists any.
    return kelvarin::impactText(item.rule->impact, item.engine());
}

QString usageReason(const DeveloperItem& item) {
    if (!item.usage)
        return {};
    // The sentence has room for one number of days, so the first entry's project match speaks for
    // the whole item. The default serves items with no entries or no project match.
    std::int64_t days = 90;
    if (!item.entries.empty() && item.entries.front().match && item.entries.front().match->project)
        days = item.entries.front().match->project->inactiveAfterDays;
    switch (*item.usage) {
    case ProjectUsage::inactive:
        return Texts::counted("Nothing outside node_modules and .git changed for %lld days.", days);
    case ProjectUsage::active:
        return Texts::counted(
            "Changed in the last %lld days, so these packages are kept and never suggested.", days);
    case ProjectUsage::ignored:
        return Texts::text("In a folder you chose to ignore.");
    case ProjectUsage::unknown:
        return Texts::text(
            "Part of these projects could not be read, so whether they are in use is unknown.");
    }
    // Reached only by a value that no case above names. Without a default label, compilers can
    // warn when a usage is added and not handled.
    return {};
}

QVariantList chips(const DeveloperItem& item) {
    const CleanupRule& rule = *item.rule;
    const auto chip = [](const QString& text, const char* symbol) {
        return QVariantMap{{"text", text}, {"symbol", QString::fromLatin1(symbol)}};
    };
    // Whether the data comes back is the first chip on every item. A rule run by a tool's command
    // adds a second chip, and a third if it names its command.
    QVariantList list{rule.regenerable ? chip(Texts::text("Comes back"), "arrow.clockwise")
                                       : chip(Texts::text("Can't be recreated"), "exclamationmark.triangle")};
    if (rule.action == RuleAction::toolCommand) {
        list.append(chip(Texts::text("Can't be put back"), "flame.fill"));
        if (rule.command)
            list.append(chip(Texts::filled("Cleaned by %@", qtext(*rule.command)), "terminal"));
    }
    return list;
}

QVariantList projectLines(const DeveloperItem& item, Date now) {
    const DeveloperProjects projects(item.entries);
    QVariantList lines;
    // Because remainder() is given no count, it must leave out the same number of projects as this
    // loop shows, or a project would be missed or counted twice. Five projects should give two
    // lines and then "3 more projects".
    for (std::size_t i = 0; i < std::min<std::size_t>(2, projects.all.size()); ++i) {
        const auto& project = projects.all[i];
        lines.append(QVariantMap{{"name", qtext(project.name)},
                                 {"date", relative(project.modified, now)},
                                 {"size", SizeTexts::formatBytes(project.size)}});
    }
    if (const auto rest = projects.remainder())
        lines.append(QVariantMap{{"name", Texts::counted("%lld more projects", rest->count)},
                                 {"date", relative(rest->newest, now)},
                                 {"size", SizeTexts::formatBytes(rest->size)}});
    return lines;
}

QVariantList objectLines(const DeveloperItem& item) {
    // The same limit goes to both calls below, so the lines and the summary split the objects at
    // one point. With 25 objects there are 20 lines and then "5 more"; with exactly 20 there is no
    // summary.
    constexpr std::size_t shown = 20;
    QVariantList lines;
    for (const DeveloperObjectLine& line : item.objectLines(shown)) {
        // An object whose size is unknown gets an empty size text, which keeps it distinct from
        // one of zero bytes.
        lines.append(QVariantMap{{"name", qtext(line.name)},
                                 {"facts", line.facts ? developerText(*line.facts) : QString()},
                                 {"size", line.bytes ? SizeTexts::formatBytes(*line.bytes) : QString()},
                                 {"dimmed", line.isBlocked}});
    }
    if (const auto [more, bytes] = item.objectLinesAfter(shown); more > 0) {
        lines.append(QVariantMap{{"name", Texts::counted("%lld more", static_cast<qint64>(more))},
                                 {"facts", QString()},
                                 {"size", SizeTexts::formatBytes(bytes)},
                                 {"dimmed", false}});
    }
    return lines;
}

// Works in two steps: the state picks the look and its texts, then the look alone decides what is
// spoken.
QVariantMap reviewControl(const DeveloperReviewState& state, const QString& label) {
    using Review = DeveloperReviewState::Kind;
    DeveloperReviewLook look = DeveloperReviewLook::placeholder;
    QString problem, toolTip, hint;
    switch (state.kind) {
    case Review::toolUnavailable:
        look = DeveloperReviewLook::problem;
        // The problem can be absent even in this state. The look and tooltip are still set, and
        // only the problem text stays empty.
        problem = state.problem ? toolProblemText(*state.problem) : QString();
        toolTip =
            Texts::text("View only: the app runs a tool's command only when it is sure what it cleans.");
        break;
    case Review::none:
        look = DeveloperReviewLook::placeholder;
        break;
    case Review::checkingTool:
        look = DeveloperReviewLook::checking;
        toolTip = Texts::text("Checking its tool");
        break;
    case Review::inReview:
        look = DeveloperReviewLook::inReview;
        break;
    case Review::adding:
        look = DeveloperReviewLook::adding;
        break;
    case Review::add:
        look = DeveloperReviewLook::add;
        break;
    case Review::addOneWay:
        look = DeveloperReviewLook::addOneWay;
        toolTip = Texts::text("Cleaned by its tool's own command. It can't be put back.");
        // A label from reviewLabel already says that the item can't be put back. The hint is added
        // only when the generic "Add to Review" is spoken, so the warning is given once in either
        // case.
        if (label.isEmpty())
            hint = Texts::text("It can't be put back.");
        break;
    }
    const bool button = look == DeveloperReviewLook::add || look == DeveloperReviewLook::addOneWay;
    // Only the two button looks and the checking look have a spoken label. The others return an
    // empty one, even when the caller passed a label.
    const QString spoken = look == DeveloperReviewLook::checking ? Texts::text("Checking its tool")
                           : button ? (label.isEmpty() ? Texts::text("Add to Review") : label)
                                    : QString();
    // The look leaves as its name from the enumNames table in the header, so a new look needs a
    // row there as well as a case here.
    return {{"look", qtext(std::string(name(look)))},
            {"problem", problem},
            {"toolTip", toolTip},
            {"label", spoken},
            {"hint", hint}};
}

} // namespace kelvarin::DeveloperLook
