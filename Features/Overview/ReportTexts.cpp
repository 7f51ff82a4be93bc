/*
 * Words the reclaim report and the System Data report for display. The small functions build on
 * each other: a group's summary joins its title, entry count, tier and impact, and a part's
 * summary joins its kind title with its value. Figures pass through plus, which marks those that
 * may be too low. The functions keep no state and leave the reports unchanged.
 */
#include "Features/Overview/ReportTexts.h"

#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"
#include "Rules/DeveloperCatalog.h"
#include "StorageEngine/Utf8Repair.h"

namespace kelvarin::ReportTexts {

namespace {

using Kind = SystemDataReport::Kind;

// The sign follows the figure and means "at least this much"; it is not part of the number.
QString plus(QString text, bool isLowerBound) {
    return isLowerBound ? text + QStringLiteral("+") : text;
}

} // namespace

QString tierTitle(ReclaimReport::Tier tier) {
    return tier == ReclaimReport::Tier::safe ? Texts::text("Safe to clean") : Texts::text("Check first");
}

// Counts the safe tier alone; groups that need a check first are not in this figure.
QString reclaimValue(const ReclaimReport& report) {
    return plus(SizeTexts::formatBytes(report.safeBytes()), report.isLowerBound);
}

QString entryCount(const ReclaimReport::Group& group) {
    const auto item = DeveloperCatalog::item(group.rule->id);
    // Held in a local so that the C string passed on stays valid during the call.
    const std::string key(DeveloperCatalog::countKey(item.noun));
    return Texts::counted(key.c_str(), static_cast<qint64>(group.entries.size()));
}

QString groupSummary(const ReclaimReport::Group& group) {
    const auto item = DeveloperCatalog::item(group.rule->id);
    // A made-up title is shown as it is written, while the others go through Texts like the rest
    // of the wording.
    const QString title =
        item.isTitleMadeUp ? QString::fromStdString(item.title) : Texts::text(item.title.c_str());
    // The four-argument arg fills all places in one pass, so a "%1" inside a title or impact text
    // is not replaced in turn.
    return Texts::text("%1, %2. %3. %4")
        .arg(title, entryCount(group), tierTitle(group.tier()), Texts::text(group.rule->impact.c_str()));
}

QString kindTitle(Kind kind) {
    switch (kind) {
    case Kind::appData:
        return Texts::text("App data");
    case Kind::deviceBackups:
        return Texts::text("Device backups");
    case Kind::virtualMachines:
        return Texts::text("Docker and VMs");
    case Kind::caches:
        return Texts::text("Caches");
    case Kind::logs:
        return Texts::text("Logs and reports");
    case Kind::swap:
        return Texts::text("Swap and sleep image");
    case Kind::snapshots:
        return Texts::text("Local snapshots");
    case Kind::notIdentified:
        return Texts::text("Not identified");
    }
    // Reached only by a value outside the enumerators, as each of them returns above.
    return {};
}

QString kindSymbol(Kind kind) {
    switch (kind) {
    case Kind::appData:
        return QStringLiteral("square.grid.2x2");
    case Kind::deviceBackups:
        return QStringLiteral("iphone");
    case Kind::virtualMachines:
        return QStringLiteral("shippingbox");
    case Kind::caches:
        return QStringLiteral("archivebox");
    case Kind::logs:
        return QStringLiteral("doc.text");
    case Kind::swap:
        return QStringLiteral("memorychip");
    case Kind::snapshots:
        return QStringLiteral("clock.arrow.circlepath");
    case Kind::notIdentified:
        return QStringLiteral("questionmark.circle");
    }
    return {};
}

QString valueText(const SystemDataReport::Part& part) {
    // Bytes that are present win, even when they are zero. With a permission still missing they
    // are a lower bound and get the "+"; without bytes, the text says why there is no figure.
    if (part.bytes)
        return plus(SizeTexts::formatBytes(*part.bytes), part.needsPermission);
    return part.needsPermission ? Texts::text("Needs Full Disk Access") : Texts::text("Not measured");
}

QString explanation(const SystemDataReport::Part& part) {
    // A part's own rule comes first, so the fixed texts below serve parts that have none.
    if (part.rule)
        return Texts::text(part.rule->explanation.c_str());
    if (part.kind == Kind::swap)
        return Texts::text(
            "Memory macOS keeps on disk when apps need more than the Mac has, and the image it "
            "keeps for sleep. Restarting the Mac frees swap.");
    if (part.kind == Kind::snapshots)
        return Texts::text(
            "Time Machine keeps these on the disk between backups, and macOS removes them when "
            "space runs low. Measuring them needs administrator rights.");
    return Texts::text("Used space that neither the scan nor the parts above account for. Apple does not say "
                       "how it counts System Data, so we do not guess.");
}

QString snapshotCountText(std::int64_t count) {
    return Texts::counted("%lld snapshots", count);
}

QString summary(const SystemDataReport::Part& part) {
    // A known snapshot count takes the place of a size. Without one, the part reads like the
    // others, through valueText.
    if (part.kind == Kind::snapshots && part.count)
        return Texts::text("%1, %2, not measured").arg(kindTitle(part.kind), snapshotCountText(*part.count));
    return Texts::text("%1, %2").arg(kindTitle(part.kind), valueText(part));
}

QString totalText(const SystemDataReport& report) {
    // Named parts plus the remainder: 30 GB and 10 GB give 40 GB. A missing remainder, or one
    // without bytes, adds nothing.
    const auto* remainder = report.part(Kind::notIdentified);
    const std::int64_t total = report.namedBytes() + (remainder ? remainder->bytes.value_or(0) : 0);
    return plus(SizeTexts::formatBytes(total), report.isLowerBound);
}

QString shownPath(const std::string& path, const std::string& home) {
    // Home must match as a whole folder: with "/Users/me", "/Users/me/Library" becomes "~/Library"
    // and "/Users/me2" stays. An empty home is ruled out because it is a prefix of everything and
    // would turn "/Library" into "~/Library"; a home of "/" would turn the root itself into "~".
    const bool inHome = !home.empty() && home != "/" && path.starts_with(home) &&
                        (path.size() == home.size() || path[home.size()] == '/');
    const std::string shown = inHome ? "~" + path.substr(home.size()) : path;
    // File names are raw bytes and need not be valid UTF-8, which fromStdString expects. The
    // result is for display and may differ from the exact path.
    return QString::fromStdString(repairUtf8(shown));
}

} // namespace kelvarin::ReportTexts
