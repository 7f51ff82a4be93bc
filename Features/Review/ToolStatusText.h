#pragma once

#include "Cleanup/ToolCommand.h"
#include "Features/Review/ToolChecks.h"

#include <QString>

#include <optional>
#include <string>

namespace kelvarin {

// The user's words for why a tool cannot act ("Docker isn't running", "Start Docker Desktop").
QString toolProblemText(const ToolProblem& problem);

// A rule's impact as shown for an item: its text looked up, and for the objects of Docker Engine and
// rootless Docker (`context` "default" or "rootless"), which keep no disk image, the space comes back
// to the disk.
QString impactText(const std::string& impact, const std::optional<std::string>& context);

// The status line of a Review tool line: "Checking its tool…" until the check answers; the tool's
// name, version and the folder of its executable (the home folder shortened to "~") when ready;
// the problem's words otherwise.
QString toolStatusText(const std::optional<ToolCheckState>& state, const std::string& home);

} // namespace kelvarin
