#pragma once

#include "Features/Applications/UninstallPlan.h"
#include "FileSystemPrimitives/EnumText.h"
#include "Rules/AppFootprint.h"
#include "Rules/InstalledApp.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

// How sure the program is about a group of an application's data.
enum class TagKind { high, medium, shared, unchecked, shownOnly, inTrash };
template <>
inline constexpr auto enumNames<TagKind> = nameTable<TagKind>({
    {TagKind::high, "high"},
    {TagKind::medium, "medium"},
    {TagKind::shared, "shared"},
    {TagKind::unchecked, "unchecked"},
    {TagKind::shownOnly, "shownOnly"},
    {TagKind::inTrash, "inTrash"},
});

// A colour the views resolve in their scheme: "<ramp>:<step>" ("neutral:11") or
// "category:<name>" ("category:appData"), with "@<opacity>" when faded.
using ColorName = QString;

struct TagAppearance {
    QString symbol;
    QString label;
    ColorName color;
    QString help;
};

// What the uninstall control shows.
enum class UninstallStep { system, scanFirst, uninstall };

namespace AppVisuals {

std::optional<TagKind> tagKind(AppDataGroup group, const std::vector<FootprintItem>& items, bool unchecked,
                               bool inTrash);
TagAppearance appearance(TagKind kind);
ColorName groupColor(AppDataGroup group);
QString groupTitle(AppDataGroup group);
// The widths of a bar's segments: 3 pt apart, each at least 4 pt, in proportion to their bytes.
std::vector<double> barWidths(const std::vector<std::int64_t>& bytes, double width);
// The symbol and text of a reason; an application's own file that stays says why for its kind.
std::pair<QString, QString> remainDisplay(RemainReason reason, AppDataGroup group, AppSourceKind kind);
// Why an application's own file stays on this system, by how it was installed; empty when it goes.
QString keptReason(AppSourceKind kind, bool mayMove);
UninstallStep step(const InstalledApp& app, bool hasFootprint);
// The Uninstall button's help: a user Flatpak's removal is one-way.
QString uninstallHelp(AppSourceKind kind);
// The preview's bar: what goes, group by group in its colour, then what stays, faded.
struct Segment {
    ColorName color;
    std::int64_t bytes = 0;
};
std::vector<Segment> previewSegments(const AppFootprint& footprint,
                                     const std::function<bool(const std::string&)>& mayMove);
// The outcome ring's share: what is in the Trash ÷ max(in the Trash + removed by a tool + remaining, 1).
double ringFraction(const UninstallOutcome& outcome);
// The application's own file as the user knows it. A program installed by hand is its program,
// whose size its own item carries, rather than the menu entry that stands for it in the list.
std::string ownFile(const InstalledApp& app);
// The file an item of `app`'s footprint is shown as: its own item is `ownFile`.
std::string shownPath(const InstalledApp& app, const FootprintItem& item);
// A group row's second text: the app's own file by name, or how many items the group holds.
QString detail(const InstalledApp& app, AppDataGroup group, const std::vector<FootprintItem>& items);

} // namespace AppVisuals

} // namespace kelvarin
