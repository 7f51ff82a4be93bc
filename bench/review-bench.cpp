// review-bench N [DB]: what one change of a Review list of N items costs the main thread: grouping
// with labels, tray entries, the meter and its widths, the saver's snapshot; then one background
// write of the saved rows (encoding and the database write) to the history database DB (default: a
// fresh one in a temporary folder, removed after). Items mix browser caches, project build output,
// an application's leftovers, tool objects and hand-picked files, each on paths that do not exist.
// Labels tell file kinds by name alone here: the desktop's type database needs Qt, and the running
// program asks it once per extension.
// Prints one JSON line of milliseconds per step (best of 9; the first save, which also touches fresh
// memory, apart) and whether every main-thread step fits in one frame of 16 ms; exits 1 when one
// does not or the rows were not all saved.
#include "Features/Review/ItemLabel.h"
#include "Features/Review/ReviewGroup.h"
#include "Features/Review/ReviewMeterModel.h"
#include "Features/Review/ReviewSaver.h"
#include "Features/Review/ReviewTrayEntry.h"
#include "Persistence/HistoryStore.h"
#include "Rules/RuleSet.h"
#include "tests/Support/PostedWork.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace kelvarin;
using Clock = std::chrono::steady_clock;

constexpr int rounds = 9;
constexpr double frameMilliseconds = 16.0;

double milliseconds(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// Best of `rounds` runs of `step`.
template <class Step> double best(Step step) {
    double fastest = 1e300;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        step();
        fastest = std::min(fastest, milliseconds(start));
    }
    return fastest;
}

ReviewItem item(int i, const std::string& rule, std::string path) {
    ReviewItem fields;
    fields.id = Uuid::random();
    fields.url = FileURL::fromPath(std::move(path));
    fields.fileIdentity = FileIdentity{"6F9619FF-8B86-D011-B42D-00C04FC964FF", 1'000'000u + static_cast<unsigned>(i),
                                       4096 + i, 700'000'000.0};
    fields.source = ModuleID::systemCleanup;
    fields.ruleID = rule;
    fields.allocatedSize = 8192 + i;
    fields.estimatedReclaim = 8192 + i;
    fields.risk = i % 7 == 0 ? Risk::review : Risk::low;
    fields.confidence = Confidence::high;
    fields.action = RuleAction::moveToTrash;
    fields.evidence = {"Bench evidence."};
    fields.scannedAt = 700'000'000.0;
    return ReviewItem::make(std::move(fields));
}

// A mix of the groups a full tray holds: a few rules with many items, many projects, an
// application's leftovers, one group per tool object and per hand-picked file.
std::vector<ReviewItem> items(int count) {
    std::vector<ReviewItem> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 5) {
        case 0: out.push_back(item(i, "caches.chrome", "/home/user/.cache/google-chrome/Default/Cache/" + n)); break;
        case 1: {
            ReviewItem built = item(i, "rust.project-target", "/home/user/src/p" + std::to_string(i % 400) + "/target/" + n);
            built.project = ProjectGuard{"/home/user/src/p" + std::to_string(i % 400), "Cargo.toml", 0, 90, {}};
            out.push_back(std::move(built));
            break;
        }
        case 2: {
            ReviewItem built = item(i, "footprint.caches-id", "/home/user/.cache/app" + std::to_string(i % 50) + "/" + n);
            built.owner = ItemOwner{"App " + std::to_string(i % 50), "/usr/share/applications/app" + std::to_string(i % 50)};
            out.push_back(std::move(built));
            break;
        }
        case 3: {
            ReviewItem built = item(i, "docker.unused-image", "/var/lib/docker/image/" + n);
            built.action = RuleAction::toolCommand;
            built.toolObject = ToolObject{ToolObjectKind::dockerImage, "sha256:" + n, "image-" + n, 1024, {}};
            out.push_back(ReviewItem::make(std::move(built)));
            break;
        }
        default: out.push_back(item(i, "files.user-picked", "/home/user/Videos/film-" + n + ".mp4")); break;
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || std::atoi(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: review-bench N [DB]\n");
        return 2;
    }
    const int count = std::atoi(argv[1]);
    std::filesystem::path database;
    std::filesystem::path temporary;
    if (argc == 3) {
        database = argv[2];
    } else {
        std::string pattern = (std::filesystem::temp_directory_path() / "review-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("review-bench: mkdtemp");
            return 1;
        }
        temporary = pattern;
        database = temporary / "history.sqlite";
    }

    RulesByID rules;
    const RuleSet set = RuleSet::builtIn("/home/user", std::nullopt);
    for (const auto* group : {&set.cleanupRules, &set.objectRules, &set.selectionRules})
        for (const CleanupRule& rule : *group)
            rules.try_emplace(rule.id, rule);
    const std::vector<ReviewItem> list = items(count);

    std::vector<ReviewGroup> groups;
    const double groupMs = best([&] { groups = ReviewGroup::groups(list, rules); });
    std::vector<ReviewTrayEntry> entries;
    const double entryMs = best([&] { entries = ReviewTrayEntry::entries(groups); });
    std::vector<double> widths;
    const double meterMs = best([&] {
        const ReviewMeterModel meter(groups, groups.front().id, std::pair<std::string, double>{groups.back().id, 0.5});
        widths = meter.widths(1200, 2, 4);
    });

    auto opened = HistoryStore::open(database);
    if (!opened) {
        std::fprintf(stderr, "review-bench: the history at %s could not be opened\n", database.c_str());
        return 1;
    }
    std::shared_ptr<HistoryStore> store = std::move(*opened);
    // The background write reports back through posted work; the bench plays the main thread.
    test::PostedWork main;
    bool written = false;
    ReviewSaver saver(
        [store](const std::vector<SavedReviewItem>& rows) -> std::expected<void, std::string> {
            if (!store->saveReviewItems(rows))
                return std::unexpected(std::string("write failed"));
            return {};
        },
        [&](bool ok) { written = ok; }, main.post(), [] { return 700'000'100.0; });
    std::map<Uuid, double> addedAt;
    for (const ReviewItem& each : list)
        addedAt.emplace(each.id, 700'000'050.0);
    // The main thread's part of a save: the snapshot of the list and its dates. The first one also
    // pays for the fresh memory it touches; later ones reuse it, as a running program does.
    double firstSaveMs = 0;
    double saveMs = 1e300;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        saver.save(list, addedAt);
        const double ms = milliseconds(start);
        firstSaveMs = round == 0 ? ms : firstSaveMs;
        saveMs = std::min(saveMs, ms);
    }
    while (saver.isWriting())
        main.runOne();
    // One save written in the background: encoding and the database write.
    const auto start = Clock::now();
    saver.save(list, addedAt);
    while (saver.isWriting())
        main.runOne();
    const double writeMs = milliseconds(start);
    const auto rows = store->loadReviewItems();
    const bool allSaved = written && rows && rows->size() == list.size();

    const double mainThread = std::max({groupMs, entryMs, meterMs, saveMs});
    const bool withinFrame = mainThread <= frameMilliseconds;
    std::printf("{\"items\":%d,\"groups\":%zu,\"entries\":%zu,\"groupMs\":%.3f,\"entriesMs\":%.3f,\"meterMs\":%.3f,"
                "\"saveMs\":%.3f,\"firstSaveMs\":%.3f,\"backgroundWriteMs\":%.3f,\"saved\":%s,\"withinFrame\":%s}\n",
                count, groups.size(), entries.size(), groupMs, entryMs, meterMs, saveMs, firstSaveMs, writeMs,
                allSaved ? "true" : "false", withinFrame ? "true" : "false");
    store.reset();
    if (!temporary.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(temporary, ignored);
    }
    return withinFrame && allSaved ? 0 : 1;
}
