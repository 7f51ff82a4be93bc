#pragma once

#include "FileSystemPrimitives/EnumText.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// Marker files that identify the project folder a match belongs to, and the state the project
// must be in before its matches are offered.
struct ProjectRequirement {
    enum class State { inactive };

    std::vector<std::string> markers;
    State state = State::inactive;

    // Folders left out when a project's newest change is computed: dependencies, build output,
    // version control. Their churn says nothing about whether the user works on the project.
    static const std::vector<std::string>& excludedNames();

    friend bool operator==(const ProjectRequirement&, const ProjectRequirement&) = default;
};

template <>
inline constexpr auto enumNames<ProjectRequirement::State> =
    nameTable<ProjectRequirement::State>({{ProjectRequirement::State::inactive, "inactive"}});

} // namespace kelvarin
