#include "Rules/ProjectRequirement.h"

namespace kelvarin {

const std::vector<std::string>& ProjectRequirement::excludedNames() {
    static const std::vector<std::string> names{"node_modules", ".git", "target", "build", ".gradle", ".venv", "venv"};
    return names;
}

std::string_view rawText(ProjectRequirement::State value) {
    switch (value) {
    case ProjectRequirement::State::inactive:
        return "inactive";
    }
    return {};
}

template <>
std::optional<ProjectRequirement::State> fromRawText<ProjectRequirement::State>(std::string_view text) {
    if (text == "inactive") {
        return ProjectRequirement::State::inactive;
    }
    return std::nullopt;
}

} // namespace kelvarin
