#pragma once

#include "Features/ToolCards/DeveloperReport.h"
#include "Features/ToolCards/DeveloperReviewState.h"
#include "FileSystemPrimitives/EnumText.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace kelvarin {

// How the Developer screens show a status: the long text, the pill's word, the symbol and the
// palette ramp, one row per case and one for an unreadable item (no status).
struct DeveloperStatusLook {
    const char* text;
    const char* shortText;
    const char* symbol;
    const char* ramp;
};

// The Review control's seven looks.
enum class DeveloperReviewLook { problem, placeholder, checking, inReview, adding, add, addOneWay };
template <>
inline constexpr auto enumNames<DeveloperReviewLook> = nameTable<DeveloperReviewLook>({
    {DeveloperReviewLook::problem, "problem"},
    {DeveloperReviewLook::placeholder, "placeholder"},
    {DeveloperReviewLook::checking, "checking"},
    {DeveloperReviewLook::inReview, "inReview"},
    {DeveloperReviewLook::adding, "adding"},
    {DeveloperReviewLook::add, "add"},
    {DeveloperReviewLook::addOneWay, "addOneWay"},
});

namespace DeveloperLook {

using Date = std::chrono::system_clock::time_point;

// The four rules of a status; absent reads as "Could not be read".
DeveloperStatusLook status(const std::optional<DeveloperStatus::Kind>& kind);
// The long text, "Manage in " and the app for a managed status.
QString statusText(const std::optional<DeveloperStatus>& status);
// The pill's and the label's values: "text", "shortText", "symbol", "ramp".
QVariantMap statusMap(const std::optional<DeveloperStatus>& status);

// The width of a size bar's fill on a track of `track` points: none below 1 byte or a largest
// below 1, else at least 3 points.
double barWidth(std::int64_t bytes, std::int64_t largest, double track);
// The tint of a tool: the name of its data category, or "" for neutral 9.
QString toolTint(const std::string& ecosystem, const std::optional<DataCategory>& ruleCategory);
// The tool's name as shown: its own name as written, else the translated catalog name.
QString toolName(const std::string& ecosystem);
QString toolSummary(const std::string& ecosystem);

// The facts strip: a class's figure ("Up to " when a tool's own cleanup frees only part), the
// locale-grouped tool count.
QString figureText(DeveloperClass kind, const std::vector<DeveloperTool>& tools);
QString toolCountText(std::size_t count);
// The strip's values: "total", "safe", "check", "tools", "hasMovedItems", "isIncomplete".
QVariantMap facts(const std::vector<DeveloperTool>& tools, bool isIncomplete, bool hasMovedItems);

// The item row: title, second line, status, size text and its tooltip, the spoken name of its
// Review button (empty when it stands for no tool objects).
QString itemTitle(const DeveloperItem& item);
// The name of the Docker engine an item's objects belong to ("Docker Desktop", "Docker Engine",
// "Rootless Docker"), when the tool has items of more than one engine; empty otherwise, and for
// any other item.
QString engineName(const DeveloperItem& item, const DeveloperTool& tool);
QString subtitle(const DeveloperItem& item, Date now);
std::optional<DeveloperStatus> rowStatus(const DeveloperItem& item);
QString sizeText(const DeveloperItem& item);
QString sizeToolTip(const DeveloperItem& item);
// Whether the size column shows a size and bar (false: a placeholder or, without entries, a lock).
bool showsSize(const DeveloperItem& item);
QString reviewLabel(const DeveloperItem& item);

// The detail: the impact when shown, the usage sentence (days from the first entry's project
// match, else 90), the chips as "text"/"symbol" maps, and the project lines ("name", "date",
// "size").
QString impactText(const DeveloperItem& item);
QString usageReason(const DeveloperItem& item);
QVariantList chips(const DeveloperItem& item);
QVariantList projectLines(const DeveloperItem& item, Date now);
// The object lines: at most twenty, then one summary of the rest that is never dimmed. Each
// "name", "facts", "size", "dimmed".
QVariantList objectLines(const DeveloperItem& item);

// The Review control of a state: "look" (a case name), "problem", "toolTip", "label", "hint".
QVariantMap reviewControl(const DeveloperReviewState& state, const QString& label);

} // namespace DeveloperLook

} // namespace kelvarin
