// review-bench N [DB]: what one change of a Review list of N items costs the main thread: grouping
// with labels, tray entries, the meter and its widths, the whole presentation the tray reads (those
// steps again with the maps and rows), the tray's row model taking one changed item, the saver's
// snapshot; then one background write of the saved rows (encoding and the database write) to the
// history database DB (default: a fresh one in a temporary folder, removed after). Items mix browser
// caches, project build output, an application's leftovers, tool objects and hand-picked files, each
// on paths that do not exist. Labels tell file kinds by name alone here, as with no type database,
// and take the hand-picked files' looks read once before, as the store reads them off the main thread.
// Prints one JSON line of milliseconds per step (best of 9; the first save, which also touches fresh
// memory, apart) and whether every main-thread step fits in one frame of 16 ms; exits 1 when one
// does not, the rows were not all saved, or the row model took the change as anything but one
// changed row.
#include "Features/Resources/RowListModel.h"
#include "Features/Review/ItemLabel.h"
#include "Features/Review/ReviewGroup.h"
#include "Features/Review/ReviewMeterModel.h"
#include "Features/Review/ReviewPresentation.h"
#include "Features/Review/ReviewSaver.h"
#include "Features/Review/ReviewTrayEntry.h"
#include "Persistence/HistoryStore.h"
#include "Rules/RuleSet.h"
#include "tests/Support/PostedWork.h"

#include <QCoreApplication>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_set>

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
    fields.fileIdentity = FileIdentity{"6F9619FF-8B86-D011-B42D-00C04FC964FF",
                                       1'000'000u + static_cast<unsigned>(i), 4096 + i, 700'000'000.0};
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
        case 0:
            out.push_back(item(i, "caches.chrome", "/home/user/.cache/google-chrome/Default/Cache/" + n));
            break;
        case 1: {
            ReviewItem built =
                item(i, "rust.project-target", "/home/user/src/p" + std::to_string(i % 400) + "/target/" + n);
            built.project =
                ProjectGuard{"/home/user/src/p" + std::to_string(i % 400), "Cargo.toml", 0, 90, {}};
            out.push_back(std::move(built));
            break;
        }
        case 2: {
            ReviewItem built =
                item(i, "footprint.caches-id", "/home/user/.cache/app" + std::to_string(i % 50) + "/" + n);
            built.owner = ItemOwner{"App " + std::to_string(i % 50),
                                    "/usr/share/applications/app" + std::to_string(i % 50)};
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
        default:
            out.push_back(item(i, "files.user-picked", "/home/user/Videos/film-" + n + ".mp4"));
            break;
        }
    }
    return out;
}

// The facts labels read: the looks of the hand-picked files, read before.
PickedLooks pickedLooks;
const LabelFacts benchFacts{
    .types = nullptr, .isDirectory = {}, .footprintRules = nullptr, .pickedLooks = &pickedLooks};

ReviewPresentation presentation(const std::vector<ReviewItem>& list, const RulesByID& rules,
                                const ReviewPresentation* previous = nullptr,
                                const std::unordered_set<Uuid>* touched = nullptr) {
    static const ReviewPhase editing;
    static const std::optional<std::string> noDetail;
    static const std::optional<Freeing> notFreeing;
    static const std::vector<ReviewItem> noRun;
    static const std::vector<RunningApplication> noneRunning;
    return ReviewPresentation({.items = list,
                               .rules = rules,
                               .facts = benchFacts,
                               .phase = editing,
                               .detailGroupID = noDetail,
                               .freeing = notFreeing,
                               .lastRun = noRun,
                               .running = noneRunning,
                               .previous = previous,
                               .touched = touched});
}

// One item of the shown list turning unselected, as the store takes it: the presentation made from
// the one shown knowing which item changed, then the tray's row model told (best of `rounds` each),
// and whether each time the row model told exactly one row changed. Beside it, in the same rounds,
// the presentation made from the shown one without knowing what changed (the whole list grouped
// again), and whether both read the same.
struct Change {
    double presentationMs = 1e300;
    double regroupedMs = 1e300;
    double rowsMs = 1e300;
    bool oneRowChanged = true;
    bool same = true;
};

Change change(const std::vector<ReviewItem>& list, const RulesByID& rules) {
    std::vector<ReviewItem> changedList = list;
    ReviewItem& middle = changedList[changedList.size() / 2];
    middle.isSelected = !middle.isSelected;
    const ReviewPresentation before = presentation(list, rules);

    RowListModel* model = RowListModel::of<TrayEntryRole>();
    int told = 0;
    bool other = false;
    QObject::connect(
        model, &QAbstractItemModel::dataChanged,
        [&](const QModelIndex& top, const QModelIndex& bottom) { told += bottom.row() - top.row() + 1; });
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { other = true; });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] { other = true; });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, [&] { other = true; });
    const std::unordered_set<Uuid> touched{middle.id};
    Change result;
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        const ReviewPresentation regrouped = presentation(changedList, rules, &before);
        result.regroupedMs = std::min(result.regroupedMs, milliseconds(start));
        ReviewPresentation shown = before;
        model->setRows(before.entryRows);
        told = 0;
        other = false;
        start = Clock::now();
        shown = presentation(changedList, rules, &shown, &touched);
        result.presentationMs = std::min(result.presentationMs, milliseconds(start));
        result.same =
            result.same && shown.groups() == regrouped.groups() && shown.entryRows == regrouped.entryRows;
        start = Clock::now();
        model->setRows(shown.entryRows);
        result.rowsMs = std::min(result.rowsMs, milliseconds(start));
        result.oneRowChanged = result.oneRowChanged && told == 1 && !other;
    }
    delete model;
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || std::atoi(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: review-bench N [DB]\n");
        return 2;
    }
    const int count = std::atoi(argv[1]);
    QCoreApplication application(argc, argv);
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
    for (const ReviewItem& each : list)
        if (ItemLabel::readsDisk(each, rules))
            pickedLooks.emplace(each.path(), ItemLabel::pickedLook(each.path(), {}));

    std::vector<ReviewGroup> groups;
    const double groupMs = best([&] { groups = ReviewGroup::groups(list, rules, benchFacts); });
    std::vector<ReviewTrayEntry> entries;
    const double entryMs = best([&] { entries = ReviewTrayEntry::entries(groups); });
    std::vector<double> widths;
    const double meterMs = best([&] {
        const ReviewMeterModel meter(groups, groups.front().id,
                                     std::pair<std::string, double>{groups.back().id, 0.5});
        widths = meter.widths(1200, 2, 4);
    });
    // The first presentation of the whole list, as when it is added at once or the tray restores it.
    ReviewPresentation shown;
    const double firstPresentationMs = best([&] { shown = presentation(list, rules); });
    const Change changed = change(list, rules);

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

    const double mainThread =
        std::max({groupMs, entryMs, meterMs, changed.presentationMs + changed.rowsMs, saveMs});
    const bool withinFrame = mainThread <= frameMilliseconds;
    std::printf(
        "{\"items\":%d,\"groups\":%zu,\"entries\":%zu,\"groupMs\":%.3f,\"entriesMs\":%.3f,\"meterMs\":%.3f,"
        "\"firstPresentationMs\":%.3f,\"changePresentationMs\":%.3f,\"changeRegroupedAllMs\":%.3f,"
        "\"rowChangeMs\":%.3f,\"sameAsRegrouped\":%s,"
        "\"oneRowChanged\":%s,\"saveMs\":%.3f,\"firstSaveMs\":%.3f,\"backgroundWriteMs\":%.3f,"
        "\"saved\":%s,\"withinFrame\":%s}\n",
        count, groups.size(), entries.size(), groupMs, entryMs, meterMs, firstPresentationMs,
        changed.presentationMs, changed.regroupedMs, changed.rowsMs, changed.same ? "true" : "false",
        changed.oneRowChanged ? "true" : "false", saveMs, firstSaveMs, writeMs, allSaved ? "true" : "false",
        withinFrame ? "true" : "false");
    store.reset();
    if (!temporary.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(temporary, ignored);
    }
    return withinFrame && allSaved && changed.oneRowChanged && changed.same ? 0 : 1;
}
