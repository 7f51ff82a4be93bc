#pragma once

#include "FileSystemPrimitives/MountWatch.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kelvarin::test {

// The mount table as a test shows it to a watch: the root, and a mount at `point` while `present`
// says so. A change is told once, at the first look after it; a silent table never tells one, as
// the kernel tells nothing of a rename that carries a mount along.
struct ShownMountTable final : MountTableSource {
    enum class Changes { told, silent };

    ShownMountTable(std::filesystem::path point, std::function<bool()> present,
                    Changes changes = Changes::told)
        : point(std::move(point)), present(std::move(present)), changes(changes) {}
    bool changed() override {
        const bool now = present();
        return std::exchange(shown, now) != now && changes == Changes::told;
    }
    std::optional<std::vector<MountInfo::Mount>> read() override {
        std::vector<MountInfo::Mount> table{{1, "/", "/", "ext4", "/dev/sda1"}};
        if (present())
            table.push_back({2, "/", point.string(), "tmpfs", "tmpfs"});
        return table;
    }

    std::filesystem::path point;
    std::function<bool()> present;
    Changes changes;
    bool shown = false;
};

} // namespace kelvarin::test
