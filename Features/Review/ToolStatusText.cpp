/*
 * Turns the state of a tool check into the words a user reads. toolStatusText takes the state as a
 * whole and passes a problem on to toolProblemText, which picks a sentence by the problem's kind
 * and, for some kinds, by its tool and text. impactText works apart from them and adjusts a rule's
 * own text to the Docker engine concerned.
 */
#include "Features/Review/ToolStatusText.h"

#include "Features/Resources/Texts.h"
#include "FileSystemPrimitives/PathComponents.h"

namespace kelvarin {
namespace {

QString withTool(const char* key, const ToolProblem& problem) {
    return Texts::filled(key, QString::fromStdString(problem.tool));
}

} // namespace

QString toolProblemText(const ToolProblem& problem) {
    using Kind = ToolProblem::Kind;
    switch (problem.kind) {
    case Kind::notFound:
        return withTool("%@ not found", problem);
    case Kind::unsupported:
        // Both values go into one arg() call, so a "%2" inside the tool's name would not be taken
        // for a placeholder.
        return Texts::text("%1 %2 not supported yet")
            .arg(QString::fromStdString(problem.tool), QString::fromStdString(problem.text));
    case Kind::otherFolder:
        return withTool("%@ uses another folder", problem);
    case Kind::failed:
        return withTool("%@ didn't answer", problem);
    // For Docker the problem's text is the engine name set by listingProblem; an empty or
    // different name gets the Docker Desktop wording.
    case Kind::notRunning:
        // The comparison is exact: these two have a way to start that the user knows by name.
        // Docker Engine and rootless Docker are started as a service, not as an app.
        if (problem.tool == "Docker")
            return Texts::text(problem.text == "default" || problem.text == "rootless"
                                   ? "Start Docker"
                                   : "Start Docker Desktop");
        if (problem.tool == "Ollama")
            return Texts::text("Open Ollama");
        return withTool("%@ isn't running", problem);
    case Kind::objectGone:
        return withTool("%@ no longer has it", problem);
    case Kind::objectBlocked:
        return withTool("%@ says it's in use", problem);
    case Kind::objectChanged:
        // Here the text serves as a flag: the two sizes in it are not shown.
        if (!problem.text.empty())
            return Texts::text("Changed since the scan");
        return withTool("%@ has another one by that name now", problem);
    case Kind::noCommand:
        break;
    }
    return Texts::text("No command for this");
}

QString impactText(const std::string& impact, const std::optional<std::string>& context) {
    QString text = Texts::text(impact.c_str());
    // The sentence has to occur word for word; otherwise replace() leaves the text unchanged.
    if (context && (*context == "default" || *context == "rootless"))
        text.replace(
            QStringLiteral("The space comes back inside Docker's disk image, which shrinks only when Docker "
                           "releases it."),
            Texts::text("The space comes back to the disk."));
    return text;
}

QString toolStatusText(const std::optional<ToolCheckState>& state, const std::string& home) {
    // A missing state reads as a check still under way. Together with the problem test below, this
    // has to come before tool() is dereferenced.
    if (!state || state->isChecking())
        return Texts::text("Checking its tool…");
    if (const ToolProblem* problem = state->problem())
        return toolProblemText(*problem);
    const ToolDescription& tool = *state->tool();
    std::string folder(parentOf(tool.executable));
    const std::string homeFolder(withoutTrailingSlashes(home));
    // The size test keeps a home of "/" from being shortened. With the home "/home/ana",
    // "/home/ana/bin" becomes "~/bin", while "/home/anabel/bin" stays whole because the character
    // after the prefix is "b", not a slash.
    if (homeFolder.size() > 1 &&
        (folder == homeFolder || (folder.starts_with(homeFolder) && folder[homeFolder.size()] == '/')))
        folder = "~" + folder.substr(homeFolder.size());
    return Texts::text("%1 %2 in %3 uses this folder.")
        .arg(QString::fromStdString(tool.name), QString::fromStdString(tool.version),
             QString::fromStdString(folder));
}

} // namespace kelvarin
