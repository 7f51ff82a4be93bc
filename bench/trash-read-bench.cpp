// Reads Trash folders written as another client writes them, through the real reader and the
// Trash page's figures, and prints one JSON line per fixture:
//   build/bench/trash-read-bench DIR [A|B] (DIR is made, or one this program made before; only
//                                          the fixture named, when one is)
//   build/bench/trash-read-bench --snapshot  (the user's own Trash folders, read only)
// A: 100,000 files, 10,000 of them ours. B: 10,000 files and one folder of 100,000 files, all ours.
// The files are written once and kept for later runs; what we moved is measured again each run,
// untimed, as the history would hand it over.
#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/TrashReader.h"
#include "Features/Trash/TrashSource.h"

#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace kelvarin;

namespace {

constexpr const char* marker = ".trash-read-bench";

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void writeItem(const fs::path& trash, const std::string& name, bool folder, int files) {
    const fs::path item = trash / "files" / name;
    if (folder) {
        fs::create_directories(item);
        for (int i = 0; i < files; ++i)
            std::ofstream(item / ("f" + std::to_string(i))) << "x";
    } else {
        std::ofstream(item) << name;
    }
    std::ofstream(trash / "info" / (name + ".trashinfo"))
        << "[Trash Info]\nPath=/home/u/" << name << "\nDeletionDate=2026-05-09T06:13:20\n";
}

fs::path makeTrash(const fs::path& root, const std::string& name, int files, int folderFiles) {
    const fs::path trash = root / "data" / name / "Trash";
    if (fs::exists(trash / "complete"))
        return trash;
    fs::create_directories(trash / "files");
    fs::create_directories(trash / "info");
    ::chmod(trash.c_str(), 0700);
    ::chmod((trash / "files").c_str(), 0700);
    for (int i = 0; i < files; ++i)
        writeItem(trash, "item-" + std::to_string(i), false, 0);
    if (folderFiles > 0)
        writeItem(trash, "big folder", true, folderFiles);
    std::ofstream(trash / "complete") << "";
    return trash;
}

// What the history would list as ours: the first `count` entries, measured as the mover does.
std::vector<HistoryItem> ours(const fs::path& files, int count) {
    std::vector<HistoryItem> items;
    const FileIdentityReader reader;
    int taken = 0;
    for (const auto& entry : fs::directory_iterator(files)) {
        if (taken++ >= count)
            break;
        const auto measured = reader.measure(entry.path().string());
        if (!measured || !*measured)
            continue;
        HistoryItem item;
        item.id = Uuid::random();
        item.originalPath = "/home/u/" + entry.path().filename().string();
        item.trashPath = entry.path().string();
        item.status = ItemStatus::trashed;
        item.sourceModule = "QZ-05";
        item.identity = (*measured)->identity;
        items.push_back(std::move(item));
    }
    return items;
}

void run(const std::string& name, const fs::path& trash, const std::vector<HistoryItem>& items) {
    TrashReader reader;
    const std::string files = (trash / "files").string();
    reader.volumes = [files] { return std::vector<TrashFolder>{{"Bench", files, true}}; };
    const auto start = std::chrono::steady_clock::now();
    const auto snapshot = std::make_shared<const TrashSnapshot>(reader.read(items));
    const double read = secondsSince(start);
    const auto figuresStart = std::chrono::steady_clock::now();
    const TrashFigures figures = TrashFigures::of(snapshot);
    const double figuresMs = secondsSince(figuresStart) * 1000;
    std::size_t entries = 0;
    for (const TrashVolume& volume : snapshot->volumes)
        entries += volume.entries.size();
    std::cout << nlohmann::json{{"fixture", name},
                                {"read", read},
                                {"entries", entries},
                                {"mine", figures.mine.size()},
                                {"bytes", figures.trashBytes},
                                {"figuresMs", figuresMs}}
                     .dump()
              << std::endl;
}

void printSnapshot() {
    const TrashSnapshot snapshot = TrashReader{}.read({});
    nlohmann::json volumes = nlohmann::json::array();
    for (const TrashVolume& volume : snapshot.volumes) {
        nlohmann::json entries = nlohmann::json::array();
        for (const TrashEntry& entry : volume.entries)
            entries.push_back(
                {{"name", entry.name}, {"bytes", entry.bytes}, {"isDirectory", entry.isDirectory}});
        volumes.push_back({{"name", volume.name},
                           {"trashPath", volume.trashPath},
                           {"access", volume.access == TrashVolume::Access::readable ? "readable" : "denied"},
                           {"entries", entries}});
    }
    std::cout << nlohmann::json{{"volumes", volumes}}.dump(2) << std::endl;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && std::string(argv[2]) != "A" && std::string(argv[2]) != "B")) {
        std::cerr << "usage: trash-read-bench DIR [A|B] | --snapshot\n";
        return 2;
    }
    if (std::string(argv[1]) == "--snapshot") {
        printSnapshot();
        return 0;
    }
    const fs::path root = fs::absolute(argv[1]);
    // Only a folder this program made is written into.
    if (fs::exists(root) && !fs::is_empty(root) && !fs::exists(root / marker)) {
        std::cerr << root << " is not empty and was not made by this benchmark\n";
        return 1;
    }
    fs::create_directories(root);
    std::ofstream(root / marker) << "";
    const fs::path a = makeTrash(root, "A", 100'000, 0);
    const fs::path b = makeTrash(root, "B", 10'000, 100'000);
    const std::string only = argc == 3 ? argv[2] : "";
    if (only != "B")
        run("A", a, ours(a / "files", 10'000));
    if (only != "A")
        run("B", b, ours(b / "files", 10'001));
    return 0;
}
