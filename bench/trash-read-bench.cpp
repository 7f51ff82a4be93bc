// Reads Trash folders written as another client writes them, through the real reader and the
// Trash page's figures, and prints one JSON line per fixture:
//   build/bench/trash-read-bench DIR [A|B] (DIR is made, or one this program made before; only
//                                          the fixture named, when one is)
//   build/bench/trash-read-bench --snapshot  (the user's own Trash folders, read only)
// A: 100,000 files, 10,000 of them ours. B: 10,000 files and one folder of 100,000 files, all ours.
// The files, and a private history per fixture that lists ours, are written once and kept for
// later runs. Seconds of the read's phases (listed, matched, sized), of the whole read, and of the
// page's whole load (the history settled and checked again, the read, the figures).
#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/ItemDate.h"
#include "Cleanup/TrashReader.h"
#include "Features/Review/HistoryProvider.h"
#include "Features/Trash/TrashLoad.h"
#include "Features/Trash/TrashSource.h"
#include "Persistence/HistoryStore.h"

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

// A private history that lists the first `count` entries as ours, measured as the mover measures
// them, in one finished session. Kept for later runs while it still lists them all.
std::shared_ptr<HistoryProvider> historyOf(const fs::path& trash, int count) {
    const fs::path place = trash.parent_path() / "history.sqlite";
    auto provider = std::make_shared<HistoryProvider>(
        [place]() -> std::expected<fs::path, std::string> { return place; });
    auto store = provider->store();
    if (!store) {
        std::cerr << "the history cannot be opened: " << store.error() << "\n";
        return nullptr;
    }
    if (const auto items = (*store)->itemsInTrash(); items && items->size() == std::size_t(count))
        return provider;
    (void)(*store)->pruneSessions(std::nullopt);
    const double date = ItemDate::fromTimePoint(std::chrono::system_clock::now());
    const auto session = (*store)->beginSession("QZ-05", date);
    if (!session)
        return nullptr;
    std::vector<NewHistoryRow> rows;
    std::vector<std::string> trashPaths;
    const FileIdentityReader reader;
    for (const auto& entry : fs::directory_iterator(trash / "files")) {
        if (rows.size() >= std::size_t(count))
            break;
        const auto measured = reader.measure(entry.path().string());
        if (!measured || !*measured)
            continue;
        NewHistoryItem item;
        item.id = Uuid::random();
        item.originalPath = "/home/u/" + entry.path().filename().string();
        item.identity = (*measured)->identity;
        item.sourceModule = "QZ-05";
        item.action = "moveToTrash";
        rows.push_back({std::move(item), std::nullopt, {}});
        trashPaths.push_back(entry.path().string());
    }
    const auto added = (*store)->addItems(rows, session->id, date);
    if (!added)
        return nullptr;
    std::vector<OutcomeUpdate> outcomes;
    for (std::size_t i = 0; i < rows.size(); ++i)
        outcomes.push_back({rows[i].item.id, ItemOutcome::trashed(trashPaths[i])});
    if (!(*store)->recordOutcomes(outcomes, date) || !(*store)->finishSession(session->id, date, false))
        return nullptr;
    return provider;
}

bool run(const std::string& name, const fs::path& trash, int ours) {
    const auto history = historyOf(trash, ours);
    if (!history)
        return false;
    const auto items = (*history->store())->itemsInTrash();
    if (!items)
        return false;
    TrashReader reader;
    const std::string files = (trash / "files").string();
    reader.volumes = [files] { return std::vector<TrashFolder>{{"Bench", files, true}}; };

    TrashReadTimes phases;
    auto start = std::chrono::steady_clock::now();
    const auto snapshot = std::make_shared<const TrashSnapshot>(reader.read(*items, {}, phases));
    const double read = secondsSince(start);
    start = std::chrono::steady_clock::now();
    const TrashFigures figures = TrashFigures::of(snapshot);
    const double figuresMs = secondsSince(start) * 1000;

    // The page's whole load: the history settled and checked, the read, the figures.
    start = std::chrono::steady_clock::now();
    const auto loaded = loadTrash(*history,
                                  [&reader](const std::vector<HistoryItem>& inTrash, std::stop_token stop) {
                                      return reader.read(inTrash, std::move(stop));
                                  },
                                  nullptr, {});
    const double load = secondsSince(start);
    if (!loaded) {
        std::cerr << "the load failed: " << loaded.error() << "\n";
        return false;
    }
    std::size_t entries = 0;
    for (const TrashVolume& volume : snapshot->volumes)
        entries += volume.entries.size();
    std::cout << nlohmann::json{{"fixture", name},
                                {"seconds",
                                 {{"listed", phases.listed},
                                  {"matched", phases.matched},
                                  {"sized", phases.sized},
                                  {"read", read},
                                  {"load", load}}},
                                {"entries", entries},
                                {"mine", figures.mine.size()},
                                {"loadedMine", loaded->figures->mine.size()},
                                {"bytes", figures.trashBytes},
                                {"figuresMs", figuresMs}}
                     .dump()
              << std::endl;
    return true;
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
    if (only != "B" && !run("A", a, 10'000))
        return 1;
    if (only != "A" && !run("B", b, 10'001))
        return 1;
    return 0;
}
