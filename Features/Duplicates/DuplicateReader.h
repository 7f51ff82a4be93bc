#pragma once

#include "FileSystemPrimitives/CloneInfo.h"
#include "FileSystemPrimitives/ContentRead.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

// How the duplicate finder reads files: four closures, each safe to call from several reading
// threads at once. The program uses `live()`; tests hand in their own.
struct DuplicateReader {
    struct Facts {
        // Device and inode in decimal, "device:inode"; none when the file could not be examined.
        std::optional<std::string> fileID;
        // The file could not be examined at all: Linux keeps no cloud copies, so this is the
        // stand-in's "cannot tell whether the content is here".
        bool isCloud = false;
        std::int64_t linkCount = 1;
        std::optional<CloneInfo> clone;

        friend bool operator==(const Facts&, const Facts&) = default;
    };

    std::function<ContentRead(const std::string& path)> partial;
    std::function<ContentRead(const std::string& path, const std::function<bool()>& keepGoing,
                              const std::function<void(std::int64_t)>& chunk)>
        full;
    std::function<Facts(const std::string& path)> facts;
    std::function<void()> prepareThread;

    // The content digests and clone facts of the file-system primitives.
    static DuplicateReader live();
    // One statx of the path, links not followed, then the clone facts. Never fails.
    static Facts readFacts(std::string_view path);
};

} // namespace kelvarin
