#pragma once

#include <string>

namespace kelvarin::test {

// The first bytes of an AppImage of `type` 1 or 2: an ELF header carrying the AppImage mark, which
// is all the catalog reads of one.
inline std::string appImageBytes(char type = 2) {
    std::string bytes = "\x7F"
                        "ELF";
    bytes.append(4, '\x02');
    bytes += "AI";
    bytes.push_back(type);
    bytes.append(64, '\0');
    return bytes;
}

} // namespace kelvarin::test
