#pragma once

#include <functional>
#include <string>

namespace kelvarin {

// Opening an item with the desktop's usual application ("Open"), beside the reveal.
namespace DesktopOpen {

enum class Way {
    open,    // handed to the desktop's opener
    reveal,  // shown in its folder instead: opening it would run it
    refused, // fails the reveal's check (not absolute, not exact, missing, reached through a link)
};

// A program (a file with an execute bit), a desktop entry (it can run any command) or a link is
// never opened from here; it is revealed instead.
Way wayFor(const std::string& path);

// Checks the path again and opens it with xdg-open (posix_spawn, an argument vector, its own
// session so it outlives a closing window) or reveals it through `reveal`, on a thread of its
// own: the main thread never waits for a process. `reveal` runs on the main thread.
void open(const std::string& path, std::function<void(const std::string&)> reveal);

} // namespace DesktopOpen

} // namespace kelvarin
