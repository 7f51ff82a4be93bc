#pragma once

#include "Cleanup/ToolCommand.h"
#include "Features/Review/ToolChecks.h"

#include <QString>

#include <optional>
#include <string>

namespace kelvarin {

// The user's words for why a tool cannot act ("Docker isn't running", "Start Docker Desktop").
QString toolProblemText(const ToolProblem& problem);

// The status line of a Review tool line: "Checking its tool…" until the check answers; the tool's
// name, version and the folder of its executable (the home folder shortened to "~") when ready;
// the problem's words otherwise.
QString toolStatusText(const std::optional<ToolCheckState>& state, const std::string& home);

} // namespace kelvarin
