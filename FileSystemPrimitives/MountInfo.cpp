#include "FileSystemPrimitives/MountInfo.h"

#include "FileSystemPrimitives/WholeFile.h"

#include <fcntl.h>

namespace kelvarin::MountInfo {

std::string readOwn() {
    return WholeFile::read(AT_FDCWD, "/proc/self/mountinfo").value_or(std::string());
}

std::string unescapeField(std::string_view field) {
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
            isOctal(field[i + 3])) {
            out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                            (field[i + 3] - '0')));
            i += 3;
            continue;
        }
        out.push_back(field[i]);
    }
    return out;
}

} // namespace kelvarin::MountInfo
