#pragma once

#include <set>
#include <string>
#include <vector>

namespace kelvarin {

// Whether a catalog tool the scan found nothing of is installed all the same. The catalog names
// its tools by application identifiers no Linux desktop knows, so on Linux a tool counts as
// installed when one of its commands stands in the fixed folders tools are looked for in (never
// our own search path), or, for Android, when its SDK folder exists. Xcode never does. Reads the
// file system: call it off the main thread.
struct DeveloperToolPresence {
    std::string home;
    // Put before every system folder, for tests; empty in the application.
    std::string root = {};

    // The ecosystems of `absent` that are installed.
    std::set<std::string> installed(const std::vector<std::string>& absent) const;
};

} // namespace kelvarin
