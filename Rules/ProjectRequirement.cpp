/*
 * Holds one shared list of folder names, built on the first call and returned by reference.
 */
#include "Rules/ProjectRequirement.h"

namespace kelvarin {

const std::vector<std::string>& ProjectRequirement::excludedNames() {
    static const std::vector<std::string> names{"node_modules", ".git",  "target", "build",
                                                ".gradle",      ".venv", "venv"};
    return names;
}

} // namespace kelvarin
