/*
 * Draws the Trash page, its vault and the Cleanup section in fixed states, from made-up Trash
 * contents, so the pictures don't depend on what the machine's own Trash holds. Small builders put
 * history items and Trash entries together into a snapshot; fixtureFor then wires a TrashModel to
 * a reader that returns this snapshot and keeps the model for the life of the process. Each case
 * brings its model to the wanted state first and hands it to the QML host last, because the host
 * creates the screen as soon as its model property is set. Deletions are played by a function that
 * returns a prepared report.
 */
#include "Features/CleanupSection/CleanupSectionModel.h"
#include "Features/Recovery/RecoveryModel.h"
#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"
#include "Features/Trash/TrashModel.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Screenshots/ScreenshotCase.h"
#include "tests/Support/TempTree.h"

#include <chrono>
#include <map>
#include <thread>

namespace {

using namespace kelvarin;

// Decimal megabytes, in 64 bits because the larger sizes need them: 4'200 * MB is 4'200'000'000,
// past what 32 bits can hold.
constexpr std::int64_t MB = 1'000'000;

// Builds the history record of an item that was moved to the Trash. The path there is made from
// the same name, so an entry built from the record agrees with it until a case renames the entry.
HistoryItem moved(const std::string& name, std::int64_t bytes, const std::string& module,
                  ItemStatus status = ItemStatus::trashed) {
    HistoryItem item;
    item.id = Uuid::random();
    item.originalPath = "/home/ann/" + name;
    item.trashPath = "/home/ann/.local/share/Trash/files/" + name;
    item.status = status;
    item.sourceModule = module;
    item.allocatedSize = bytes;
    item.identity.size = bytes;
    // The time depends only on the length of the name, so it is the same in every run although the
    // id is random: "a.mov" has 5 characters and gets 787'432'000. Names of equal length share one
    // time.
    item.createdAt = 787'000'000 + double(name.size()) * 86'400;
    return item;
}

// Builds the Trash entry that belongs to a history record. The record's trashPath and
// allocatedSize are dereferenced unchecked, so both must be set, as moved() does. The entry
// carries a copy of the record as its owner, which is what sets it apart from theirs().
TrashEntry ours(const HistoryItem& owner) {
    return {*owner.trashPath, std::string(lastComponent(owner.originalPath)), *owner.allocatedSize, false,
            owner};
}

// An entry with no owner: something in the Trash that no history record accounts for.
TrashEntry theirs(const std::string& name, std::int64_t bytes, bool folder = false) {
    return {"/home/ann/.local/share/Trash/files/" + name, name, bytes, folder, std::nullopt};
}

// Takes the entries by value, so a caller can move its list in or keep it.
TrashVolume home(std::vector<TrashEntry> entries) {
    return {"/", "/home/ann/.local/share/Trash/files", TrashVolume::Access::readable, std::move(entries)};
}
TrashVolume deniedVolume() {
    // A volume whose Trash may not be read. Its entry list is empty because nothing could be
    // listed, which the access value tells apart from a Trash that is really empty.
    return {"Backup", "/media/ann/Backup/.Trash-1000/files", TrashVolume::Access::denied, {}};
}

// The full page: eight entries with an owner, eight without, one volume that can't be read, and
// one record (Archive.tar) that no entry in the listing matches. Two of the eight owners,
// old-cache and thumbnails, have the status unknown.
TrashSnapshot pageSnapshot() {
    std::vector<TrashEntry> entries{
        ours(moved("Iceland 2023.mov", 4'200 * MB, "QZ-05")),
        ours(moved("node_modules", 820 * MB, "QZ-07")),
        ours(moved("debian-12.iso", 3'900 * MB, "QZ-08")),
        ours(moved("old-cache", 310 * MB, "QZ-06", ItemStatus::unknown)),
        ours(moved("Slack.AppImage", 190 * MB, "QZ-03")),
        ours(moved("notes-draft.txt", 2 * MB, "QZ-02")),
        ours(moved("photos-backup.zip", 540 * MB, "QZ-05")),
        ours(moved("thumbnails", 64 * MB, "QZ-06", ItemStatus::unknown)),
    };
    // Renamed inside the Trash by another program: ours, listed under the name it had, and checked,
    // deleted and put back as any other.
    entries[6].path = "/home/ann/.local/share/Trash/files/photos-backup.2.zip";
    // Only the entry is renamed; its owner keeps the old trashPath, and that difference is what
    // marks a rename. The index 6 counts the list above, so an entry put in before
    // photos-backup.zip would shift the rename to another one.
    entries[6].name = "photos-backup.2.zip";
    // Found in the Trash after a stopped clean, then renamed there: ours, but not to delete here.
    entries.back().path = "/home/ann/.local/share/Trash/files/thumbnails.2";
    // back() is still thumbnails here only because the entries without an owner are added
    // afterwards.
    entries.back().name = "thumbnails.2";
    for (const auto& [name, bytes] :
         std::vector<std::pair<std::string, std::int64_t>>{{"Screenshot 2024-05-01.png", 3 * MB},
                                                           {"untitled folder", 12 * MB},
                                                           {"report_1.pdf", 9 * MB},
                                                           {"invoice.pdf", 1 * MB},
                                                           {"tmp", 40 * MB},
                                                           {"music.flac", 31 * MB},
                                                           {"draft.odt", 500'000},
                                                           {"x_1", 200'000}})
        entries.push_back(theirs(name, bytes, name == "untitled folder" || name == "tmp"));
    // The first list holds the volumes. Archive.tar goes in the second, for records that are
    // absent from a listing that was read; the third, filled in "gate-recorded", is empty here.
    return {{home(std::move(entries)), deniedVolume()}, {moved("Archive.tar", 700 * MB, "QZ-05")}, {}};
}

// One model per case, over a private history and a fake reader.
struct TrashFixture {
    // Members are destroyed in reverse order, so the queue and the recovery model, which are both
    // handed to the TrashModel by reference, outlast it.
    std::unique_ptr<HistoryQueue> queue = std::make_unique<HistoryQueue>();
    std::unique_ptr<RecoveryModel> recovery;
    std::unique_ptr<TrashModel> model;
};

// Made once per case (both runs show the same model); `once` sets it up then.
TrashFixture& fixtureFor(const std::string& name, TrashSnapshot snapshot, bool failing = false,
                         bool slow = false, const std::function<void(TrashFixture&)>& once = {}) {
    // This run's own folder, made before the fixtures so it goes after them: two runs at once
    // never share a history.
    static const test::TempTree folder;
    // A std::map never moves its elements, so the references returned for earlier cases stay valid
    // while later ones are added.
    static std::map<std::string, TrashFixture> fixtures;
    // The first use of a name creates an empty fixture, and its null model shows that it still has
    // to be set up. Every later call with that name returns the fixture as it is and ignores the
    // other arguments, so two cases with different contents need different names.
    TrashFixture& fixture = fixtures[name];
    if (fixture.model)
        return fixture;
    const QString path = QString::fromStdString(folder.path("trash-" + name + ".sqlite").string());
    // Gives the models either the path of this case's own database file or, for a failing case, an
    // error in place of a path. Both models get the same provider and the same queue.
    auto provider = std::make_shared<HistoryProvider>(
        [failing, path = path.toStdString()]() -> std::expected<std::filesystem::path, std::string> {
            if (failing)
                return std::unexpected(std::string("The database disk image is malformed."));
            return std::filesystem::path(path);
        });
    fixture.recovery = std::make_unique<RecoveryModel>(provider, *fixture.queue);
    fixture.model = std::make_unique<TrashModel>(provider, *fixture.queue, *fixture.recovery);
    // The reader takes no notice of the records it is passed and returns its own copy of the
    // snapshot, so the real Trash is not read.
    fixture.model->setReader([snapshot, slow](const std::vector<HistoryItem>&, std::stop_token stop) {
        // A slow reader waits up to 3000 times 10 ms, about 30 seconds, and looks for a stop
        // request between the waits, so it can be ended within about one wait.
        for (int i = 0; slow && i < 3000 && !stop.stop_requested(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return snapshot;
    });
    // Revealing an item does nothing here, so no other program is opened.
    fixture.model->setReveal([](const std::string&) {});
    // The snapshot has to be in the model before `once` runs, since the toggles there address
    // loaded rows. A slow fixture is not loaded here, because waiting for its reader would hold up
    // the run for those 30 seconds.
    if (!slow) {
        fixture.model->reload();
        test::runUntil([&] { return fixture.queue->isIdle(); });
    }
    if (once)
        once(fixture);
    return fixture;
}

// For cases that need no step after loading.
TrashModel& modelFor(const std::string& name, TrashSnapshot snapshot, bool failing = false,
                     bool slow = false) {
    return *fixtureFor(name, std::move(snapshot), failing, slow).model;
}

// Plays a deletion whose result is already known. The function put in ignores the ids and
// identities it is given and returns the report, so no file is touched. The rows must be checked
// before the call; it returns when the queue is idle, with the outcome in the model.
void deleteWith(TrashFixture& fixture, TrashDeletionReport report) {
    TrashModel& model = *fixture.model;
    model.setDeleteFunction([report](HistoryStore&, const std::vector<Uuid>&,
                                     const std::map<std::string, FileIdentity>&) { return report; });
    model.deleteChecked();
    test::runUntil([&] { return fixture.queue->isIdle(); });
}

// The Loader stays inactive while trashModel is null, so TrashScreen is never created without a
// model.
#define TRASH_HOST                                                                                           \
    "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Trash\n"                                           \
    "Rectangle { id: host; Scheme.forced: Scheme.Dark; color: Scheme.palette.neutral.step1\n"                \
    " property TrashModel trashModel: null\n"                                                                \
    " Loader { anchors.fill: parent; active: host.trashModel !== null;"                                      \
    " sourceComponent: TrashScreen { model: host.trashModel } } }\n"

// Setting the property activates the host's Loader, so it comes after all changes to the model.
// The fixture still owns the model; the property holds only a pointer.
void show(QObject* root, TrashModel& model) {
    root->setProperty("trashModel", QVariant::fromValue(&model));
}

// The body is taken as variadic arguments because the preprocessor splits it at each comma outside
// parentheses, as in a braced list; __VA_ARGS__ puts the pieces back together. The body becomes a
// lambda that captures nothing and can use `root`.
#define TRASH_SHOT(shotName, ...)                                                                            \
    KELVARIN_SCREENSHOT(                                                                                     \
        {.view = "Trash", .name = shotName, .size = {1280, 800}, .qml = TRASH_HOST, .prepare = [             \
         ](QObject * root) __VA_ARGS__})

TRASH_SHOT("page", {
    show(root, *fixtureFor("page", pageSnapshot(), false, false, [](TrashFixture& f) {
                    // The numbers count the model's rows, not the snapshot's entries. The renamed
                    // photos-backup.2.zip is entries[6] there and row 3 here, its place when sizes
                    // run downwards: 4'200, 3'900, 820, 540 MB.
                    f.model->toggle(0);
                    f.model->toggle(2);
                    f.model->toggle(3); // the copy renamed inside the Trash
                }).model);
});
// No volume can be read, so all the page can tell comes from the third list: four records of
// 1'500, 1'500, 1'000 and 0 MB, 4'000 MB together.
TRASH_SHOT("gate-recorded", {
    TrashSnapshot snapshot{
        {deniedVolume(), {"/", "/home/ann/.local/share/Trash/files", TrashVolume::Access::denied, {}}},
        {},
        {moved("a.mov", 1'500 * MB, "QZ-05"), moved("b.mov", 1'500 * MB, "QZ-05"),
         moved("c", 1'000 * MB, "QZ-04"), moved("d", 0, "QZ-07")}};
    show(root, modelFor("gate-recorded", snapshot));
});
TRASH_SHOT("gate-nothing-recorded", {
    show(root, modelFor("gate-nothing-recorded", TrashSnapshot{{deniedVolume()}, {}, {}}));
});
TRASH_SHOT("empty", { show(root, modelFor("empty", TrashSnapshot{{home({})}, {}, {}})); });
// The Trash was read and is empty, yet three records are in the second list, which sets this case
// apart from "empty".
TRASH_SHOT("empty-waiting", {
    show(root, modelFor("empty-waiting", TrashSnapshot{{home({})},
                                                       {moved("a", MB, "QZ-05"), moved("b", MB, "QZ-05"),
                                                        moved("c", MB, "QZ-05")},
                                                       {}}));
});
// The snapshot is a full one, so the failure comes from the history provider alone.
TRASH_SHOT("failed", { show(root, modelFor("failed", pageSnapshot(), true)); });
TRASH_SHOT("loading", { show(root, modelFor("loading", pageSnapshot(), false, true)); });
TRASH_SHOT("confirm-6", {
    show(root, *fixtureFor("confirm-6", pageSnapshot(), false, false, [](TrashFixture& f) {
                    // Eight entries have an owner, but the two whose status is unknown are not to
                    // be deleted here, which leaves the six in the case's name. They are checked
                    // before the confirmation opens, so it has something to ask about.
                    f.model->toggleAll();
                    f.model->setConfirming(true);
                }).model);
});
// Nine clips, all with the status trashed, from 100 MB to 100 + 30 * 8 = 340 MB, 1'980 MB in all.
TRASH_SHOT("confirm-7", {
    std::vector<TrashEntry> entries;
    for (int i = 0; i < 9; ++i)
        entries.push_back(ours(moved("clip-" + std::to_string(i) + ".mp4", (100 + 30 * i) * MB, "QZ-05")));
    show(root,
         *fixtureFor("confirm-7", TrashSnapshot{{home(entries)}, {}, {}}, false, false, [](TrashFixture& f) {
              f.model->toggleAll();
              f.model->setConfirming(true);
          }).model);
});
// A single checked row, for the confirmation of just one item.
TRASH_SHOT("confirm-1", {
    show(root, *fixtureFor("confirm-1", pageSnapshot(), false, false, [](TrashFixture& f) {
                    f.model->toggle(1);
                    f.model->setConfirming(true);
                }).model);
});
TRASH_SHOT("outcome-mixed", {
    show(root, *fixtureFor("outcome-mixed", pageSnapshot(), false, false, [](TrashFixture& f) {
                    // Read before the deletion, while the loaded rows are still there. The report
                    // takes copies of the owners, and the cases below need at least four rows.
                    const auto& mine = f.model->figures().mine;
                    TrashDeletionReport report;
                    // A copy, so that marking it deleted leaves the model's own record alone.
                    HistoryItem gone = *mine[0]->owner;
                    gone.status = ItemStatus::deleted;
                    report.deleted = {gone};
                    // Three kept items with a different reason each, the third with a message as
                    // well, and a fourth with an id but no record, so there is no name to show for
                    // it.
                    report.kept = {
                        {mine[1]->owner->id, *mine[1]->owner,
                         CleanupReason{CleanupReason::Code::trashCopyChanged, {}}},
                        {mine[2]->owner->id, *mine[2]->owner,
                         CleanupReason{CleanupReason::Code::mountedInside, {}}},
                        {mine[3]->owner->id, *mine[3]->owner,
                         CleanupReason{CleanupReason::Code::deleteFailed, "Permission denied"}},
                        {Uuid::random(), std::nullopt, CleanupReason{CleanupReason::Code::deleteFailed, {}}}};
                    // Two rows are checked although the report speaks of five items: deleteWith
                    // returns the report whatever is checked.
                    f.model->toggle(0);
                    f.model->toggle(1);
                    deleteWith(f, report);
                }).model);
});
TRASH_SHOT("outcome-all-kept", {
    show(root, *fixtureFor("outcome-all-kept", pageSnapshot(), false, false, [](TrashFixture& f) {
                    const auto& mine = f.model->figures().mine;
                    TrashDeletionReport report;
                    // Both items are kept for the same reason and `deleted` stays empty, so
                    // nothing in the report succeeded.
                    for (std::size_t i : {0u, 1u})
                        report.kept.push_back({mine[i]->owner->id, *mine[i]->owner,
                                               CleanupReason{CleanupReason::Code::trashCopyMissing, {}}});
                    f.model->toggle(0);
                    deleteWith(f, report);
                }).model);
});

// The gate's vault in each lock phase, standing still (its clock is not live).
#define VAULT_SHOT(shotName, lift, locked)                                                                   \
    KELVARIN_SCREENSHOT({.view = "Trash",                                                                    \
                         .name = shotName,                                                                   \
                         .size = {900, 560},                                                                 \
                         .qml =                                                                              \
                             "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Trash\n"                  \
                             "Rectangle { Scheme.forced: Scheme.Dark; color: Scheme.palette.neutral.step1\n" \
                             " SleepingVaultView { anchors.fill: parent; isLive: false; lidLift: " lift      \
                             "; isLocked: " locked " } }\n"})
// The lift and the lock are passed as strings because the macro joins them to the QML text around
// them: "1" and "true" become "lidLift: 1; isLocked: true". The first two pictures differ only in
// the lid, the last two only in the lock.
VAULT_SHOT("vault-locked", "0", "true");
VAULT_SHOT("vault-waiting", "1", "true");
VAULT_SHOT("vault-granted", "1", "false");

// The Cleanup section's page choice on its island, with the Trash chosen.
KELVARIN_SCREENSHOT({.view = "Trash",
                     .name = "page-choice",
                     .size = {360, 60},
                     .qml = "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Shell\n"
                            "Rectangle { color: Scheme.palette.neutral.step2\n"
                            " QtObject { id: navigator; property string cleanupPage: \"trash\" }\n"
                            " CleanupPageChoice { anchors.centerIn: parent; navigator: navigator } }\n"});

} // namespace

namespace kelvarin {
namespace {

// The Cleanup section as the window shows it on its Trash page, over the Trash page's model. The
// System Cleanup page needs a scan of its own: its pictures are the SystemCleanup ones.
#define CLEANUP_SECTION_HOST                                                                                 \
    "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.CleanupSection\n"                                  \
    "Rectangle { id: host; color: Scheme.palette.neutral.step1\n"                                            \
    " property QtObject navigator: QtObject { property string cleanupPage; property string cleanupArrival "  \
    "}\n"                                                                                                    \
    " property CleanupSectionModel sectionModel: null\n"                                                     \
    " Loader { anchors.fill: parent; active: host.sectionModel !== null;"                                    \
    " sourceComponent: CleanupSectionScreen { model: host.sectionModel } } }\n"

// Shows the section on the given page. The root must be a CLEANUP_SECTION_HOST, since its
// navigator property is used without a null check.
void showSection(QObject* root, const std::string& page) {
    static std::map<std::string, std::unique_ptr<CleanupSectionModel>> models;
    QObject* navigator = root->property("navigator").value<QObject*>();
    // The page is chosen before the model is set, so the screen finds it in place when the Loader
    // creates it.
    navigator->setProperty("cleanupPage", QString::fromStdString(page));
    auto& model = models[page];
    // Made anew at each call because the navigator belongs to this root. The Trash model below it
    // comes from fixtureFor and is reused; the prefix "section-" keeps its name apart from the
    // page cases. The static map keeps the section model alive after this function returns.
    model = std::make_unique<CleanupSectionModel>(CleanupSectionModel::Parts{
        .navigator = navigator, .trash = &modelFor("section-" + page, pageSnapshot())});
    root->setProperty("sectionModel", QVariant::fromValue(model.get()));
}

KELVARIN_SCREENSHOT({.view = "CleanupSection",
                     .name = "trash",
                     .size = {1280, 800},
                     .qml = CLEANUP_SECTION_HOST,
                     .prepare = [](QObject* root) { showSection(root, "trash"); }});

} // namespace
} // namespace kelvarin
