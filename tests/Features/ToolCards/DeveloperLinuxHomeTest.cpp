/*
 * Writes a small home to a temporary disk, scans it with the real Scanner, matches it with the
 * built-in rules and checks that the report lists each kind of item with the right path and bytes.
 * One table drives both halves: its rows say which files to create and, later, which tool and item
 * key must show them. The order matters, since files and project markers have to exist before the
 * projects' dates are set back, and the dates before the scan. Expected sizes are measured
 * separately with lstat rather than taken from the scan.
 */
#include "Features/ToolCards/DeveloperReport.h"

#include "Rules/LinuxPlaces.h"
#include "Rules/RuleMatcher.h"
#include "StorageEngine/ScanConfiguration.h"
#include "StorageEngine/Scanner.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

// The bytes the scan counts under a path: each file's blocks, each inode once.
std::int64_t blocksUnder(const fs::path& path) {
    std::int64_t sum = 0;
    // Inode numbers are unique only within one file system, so the device is part of the key.
    std::set<std::pair<dev_t, ino_t>> seen;
    for (const auto& item : fs::recursive_directory_iterator(path)) {
        struct stat info {};
        // lstat doesn't follow symbolic links, so a link's target adds nothing here, and a path
        // that can't be read is skipped. The emplace comes last so that just regular files are
        // recorded; a second hard link to a recorded file fails it and adds no bytes.
        if (::lstat(item.path().c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            seen.emplace(info.st_dev, info.st_ino).second)
            sum += static_cast<std::int64_t>(info.st_blocks) * 512;
    }
    return sum;
}

// A home in Linux layout with one small entry of each kind Linux can have, scanned for real, with
// the places outside the home (the Ollama service's models, Homebrew's Cellar) under a stand-in root.
TEST(DeveloperLinuxHome, EveryKindShowsUnderItsToolWithItsBytes) {
    test::TempTree disk;
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // The keys ending in #inactive are expected only if these 200 days exceed the inactivity span
    // of the default policy, which the context below leaves unchanged.
    const std::int64_t longAgo = now - 200 * 86'400;
    struct Kind {
        const char* tool;
        const char* item;  // the item key
        const char* place; // the matched entry or anchor, relative to the stand-in root
        const char* file;  // a file inside it
        // Set for rows that must carry an anchor; the others must have exactly one entry.
        bool anchored = false;
        // An entry of the report lies at, inside or around the anchor: its objects are counted there.
        bool counted = false;
    };
    // Several rows may share a place. The four kinds of Docker objects are anchored at the folder
    // that docker.desktop-disk reports as an entry, so they are marked as counted. No row reports
    // the Cellar as an entry, so homebrew.old-versions is anchored but not counted.
    const Kind kinds[] = {
        {"llm", "llm.lmstudio-models", "home/u/.lmstudio/models/pub/model", "m.gguf"},
        {"llm", "llm.ollama-models", "usr/share/ollama/.ollama/models", "blobs/b"},
        {"llm", "llm.ollama-model", "usr/share/ollama/.ollama/models", "blobs/b", true, true},
        {"ai-coding", "ai-coding.tool-data", "home/u/.claude", "history.jsonl"},
        {"ai-coding", "ai-coding.cursor-caches", "home/u/.config/Cursor/Cache", "c"},
        {"ai-coding", "ai-coding.antigravity-caches", "home/u/.config/Antigravity/Cache", "c"},
        {"android", "android.gradle-cache", "home/u/.gradle/caches", "c"},
        {"android", "android.gradle-wrappers", "home/u/.gradle/wrapper/dists/gradle-8", "g.zip"},
        {"android", "android.project-build#inactive", "home/u/Developer/droid/app/build", "out.apk"},
        {"android", "android.project-gradle#inactive", "home/u/Developer/droid/.gradle", "state"},
        {"android", "android.avd", "home/u/.android/avd/Pixel.avd", "userdata.img"},
        {"android", "android.unused-system-image",
         "home/u/Android/Sdk/system-images/android-34/google_apis/x86_64", "system.img"},
        {"docker", "docker.desktop-disk", "home/u/.docker/desktop/vms", "0/disk.raw"},
        {"docker", "docker.stopped-container", "home/u/.docker/desktop/vms", "0/disk.raw", true, true},
        {"docker", "docker.unused-volume", "home/u/.docker/desktop/vms", "0/disk.raw", true, true},
        {"docker", "docker.unused-image", "home/u/.docker/desktop/vms", "0/disk.raw", true, true},
        {"docker", "docker.build-cache", "home/u/.docker/desktop/vms", "0/disk.raw", true, true},
        {"node", "node.npm-cache", "home/u/.npm/_cacache", "index"},
        {"node", "node.yarn-cache", "home/u/.cache/yarn", "v6/pkg"},
        {"node", "node.yarn-berry-cache", "home/u/.local/share/yarn/berry/cache", "pkg.zip"},
        {"node", "node.pnpm-store", "home/u/.local/share/pnpm/store", "v3/files"},
        {"node", "node.project-modules#inactive", "home/u/Developer/web/node_modules", "lib.js"},
        {"homebrew", "homebrew.downloads", "home/u/.cache/Homebrew", "downloads/x.tar.gz"},
        {"homebrew", "homebrew.old-versions", "home/linuxbrew/.linuxbrew/Cellar", "wget/1.0/bin/wget", true},
        {"python", "python.pip-cache", "home/u/.cache/pip", "http/x"},
        {"python", "python.venv", "home/u/.local/share/virtualenvs/shop-x1", "lib/site.py"},
        {"rust", "rust.project-target#inactive", "home/u/Developer/crate/target", "debug/crate"},
        {"rust", "rust.cargo-cache", "home/u/.cargo/registry/cache", "index/c.crate"},
    };
    // Makes adding or dropping a row a deliberate change, since the number has to change with it.
    ASSERT_EQ(std::size(kinds), 28u);
    for (const Kind& kind : kinds)
        disk.file(std::string(kind.place) + "/" + kind.file, 5'000);
    // These files are needed on the disk itself, because the first probe given to matchTree below
    // looks them up with lstat. They are written before the dates are set back, as creating a file
    // renews its folder's modification time.
    disk.text("home/u/Developer/droid/settings.gradle", "");
    disk.text("home/u/Developer/droid/app/build.gradle", "");
    disk.text("home/u/Developer/web/package.json", "{}");
    disk.text("home/u/Developer/crate/Cargo.toml", "");
    disk.text("home/u/.local/share/virtualenvs/shop-x1/pyvenv.cfg", "");
    // Projects last changed long ago: every file and folder of them.
    for (const char* project : {"home/u/Developer/droid", "home/u/Developer/web", "home/u/Developer/crate"}) {
        // Paths are collected first, so no directory walk is under way while the dates are being
        // changed.
        std::vector<fs::path> inside;
        for (const auto& item : fs::recursive_directory_iterator(disk.path(project)))
            inside.push_back(item.path());
        for (const fs::path& item : inside)
            disk.setModificationTime(fs::relative(item, disk.root()).string(), longAgo);
        // The walk yields what is inside the project but not the project folder itself, so that
        // one is dated separately.
        disk.setModificationTime(project, longAgo);
    }

    const std::string root = disk.root().string();
    // The rules are made for /home/u and then moved under the temporary root. Rooting comes after
    // the Linux places are added so that those move as well. With default XdgBases, the table
    // expects the usual folders such as .cache and .local/share.
    const RuleSet rules = RuleSet::builtIn("/home/u", std::nullopt)
                              .withLinuxPlaces(XdgBases{})
                              .rooted(root)
                              .filtered(RuleModule::developer);
    const auto result = Scanner().scan(ScanConfiguration(root, 1'000'000, 2));
    const RuleMatcher matcher(rules);
    MatchContext context;
    context.facts = matcher.matchTree(
        result.tree,
        [](std::string_view path) {
            // The view need not end in a null character, so it is copied to a string before lstat
            // reads it.
            struct stat info {};
            return ::lstat(std::string(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
        },
        [](std::string_view) { return std::optional<std::set<std::string>>(std::set<std::string>{}); });
    context.asOf = std::chrono::system_clock::now();
    const DeveloperReport report = DeveloperReport::build(result.tree, rules, context, result.inaccessible);

    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.item);
        const auto tool = std::ranges::find(report.tools, kind.tool, &DeveloperTool::ecosystem);
        // Asserted rather than expected, because the iterator is dereferenced next.
        ASSERT_NE(tool, report.tools.end());
        const auto item = std::ranges::find_if(
            tool->items, [&kind](const DeveloperItem& i) { return i.id() == kind.item; });
        // The lambda runs only when the assertion fails, and then lists the item keys that were
        // found.
        ASSERT_NE(item, tool->items.end()) << [&] {
            std::string ids;
            for (const DeveloperItem& i : tool->items)
                ids += i.id() + " ";
            return ids;
        }();
        const std::string place = root + "/" + kind.place;
        const std::int64_t bytes = blocksUnder(place);
        if (kind.anchored) {
            // Compares the path, the bytes and the counted flag in one go.
            EXPECT_EQ(item->anchor, (DeveloperAnchor{place, bytes, kind.counted}));
        } else {
            // The size has to be asserted before entries[0] is read.
            ASSERT_EQ(item->entries.size(), 1u);
            EXPECT_EQ(item->entries[0].path, place);
            EXPECT_EQ(item->entries[0].size, bytes);
        }
    }
    // Every other tool is present, and Xcode, which has no Linux form, is never listed as absent.
    EXPECT_TRUE(report.absent.empty());
}

} // namespace
} // namespace kelvarin
