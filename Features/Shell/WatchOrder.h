#pragma once

#include "Rules/RuleSet.h"

#include <map>
#include <string>
#include <vector>

namespace kelvarin::WatchOrder {

// The folders change watching arms first, in order: the desktop's user folders, the duplicate
// search's folders, the rules' places inside the home (each up to its first wildcard), then the
// home itself; each once, all inside the home.
std::vector<std::string> firstFolders(const std::string& home,
                                      const std::map<std::string, std::string>& userFolders,
                                      const RuleSet& rules);
// The same for this user: the home, "user-dirs.dirs" and the built-in rules with the Linux
// places. Reads a file: off the main thread.
std::vector<std::string> firstFolders();

} // namespace kelvarin::WatchOrder
