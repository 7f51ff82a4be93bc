/*
 * Registers the pictures of the Recovery view, drawn over histories kept in temporary folders and
 * read against a fixed clock. Registering stores a maker function; when a picture is prepared, the
 * maker builds a `RecoveryModel`, spins the event loop until its load has answered, and may then
 * choose a session or run a stubbed put back. `recoveryHand` comes last: it sets the QML host's
 * `value`, which activates the Loader that creates the view. Most pictures share the one history
 * of `RecoveryFixture::shared()` and find their session or item through the ids it saved; the
 * empty, failed and hand-picked ones bring their own provider.
 */
#include "Features/Recovery/RecoveryModel.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "tests/QtSupport/ReviewCollaborators.h"
#include "tests/Screenshots/ScreenshotCase.h"
#include "tests/Support/WaitLimit.h"
#include "tests/Support/Watchdog.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QVariant>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kelvarin;

// The session times below are offsets from this value and the model's clock returns it too, so
// ages such as "yesterday" come out alike on whatever day the pictures are taken.
constexpr double now = 800'000'000.0; // 2026-05-09 06:13 UTC, in the history's seconds
constexpr double hour = 3'600.0;
constexpr double day = 86'400.0;
// A decimal megabyte, 64 bits wide because the products need it: 4'200 * recoveryMB is
// 4,200,000,000 bytes, more than a 32-bit integer holds.
constexpr std::int64_t recoveryMB = 1'000'000;

// One private history for every Recovery picture, on a disk that is never mounted, so the load's
// checks leave each recorded status as it is.
struct RecoveryFixture {
    // The fixture stays for the harness's life; its folder is removed as the program ends.
    static QTemporaryDir& removedAtExit() {
        // A function static rather than a plain member, because `shared()` never deletes the
        // fixture and a member's destructor would therefore never run to remove the folder.
        static QTemporaryDir folder;
        return folder;
    }
    // Has its initializer here, so the folder exists before the constructor body asks it for the
    // database path.
    QTemporaryDir& folder = removedAtExit();
    std::shared_ptr<HistoryProvider> history;
    // `everyState`, `toolsOnly` and `appsData` are session ids that the pictures pass to
    // `setSelection`. `conflicted` is the id of a single item, the film that `afterPutBack` asks
    // for.
    Uuid everyState;
    Uuid conflicted;
    Uuid toolsOnly;
    Uuid appsData;

    // Writes one session after another: begin it, add its items, record what became of each,
    // finish it. If the store doesn't open, nothing is written and the saved ids keep their
    // default values.
    RecoveryFixture() {
        history = test::historyAt(folder.filePath(QStringLiteral("history.sqlite")).toStdString());
        auto opened = history->store();
        if (!opened)
            return;
        HistoryStore& store = **opened;

        // Nothing moved, eight days ago.
        const HistorySession failed = begin(store, now - 8 * day);
        // The outcome is a failure and `trash` is never called, so the item has no recorded place
        // in the Trash.
        add(store, failed, "/home/al/Library/report.pages", "files.user-picked", 3 * recoveryMB,
            [&](const Uuid& id) { (void)store.recordOutcome(ItemOutcome::failed("inUse"), id, now); });
        (void)store.finishSession(failed.id, now - 8 * day + 60, false);

        // Deleted for good, three days ago.
        const HistorySession deleted = begin(store, now - 3 * day);
        for (const char* path : {"/home/al/Downloads/installer-1.2.dmg", "/home/al/Downloads/old.zip"})
            add(store, deleted, path, "installers.downloads", 840 * recoveryMB, [&](const Uuid& id) {
                // The item takes its steps in order: in the Trash, deletion begun, deletion done.
                // Stopping after an earlier step gives a different row state, which the session
                // with every state uses for its pip cache.
                trash(store, id, path);
                (void)store.markDeleting(id, now);
                (void)store.markDeleted(id, now);
            });
        (void)store.finishSession(deleted.id, now - 3 * day + 60, false);

        // Only objects Docker deleted itself, five days ago: nothing of it can come back.
        const HistorySession tools = begin(store, now - 5 * day);
        toolsOnly = tools.id;
        for (const auto& [id, name] :
             {std::pair{"sha256:9c1e", "node:18"}, std::pair{"sha256:31ab", "redis:6"}}) {
            // Built by hand rather than through `add`, which makes its own item and leaves no
            // chance to change the action or attach an object before the item is stored.
            NewHistoryItem object =
                item(std::string("/var/lib/docker/images/") + name, "docker.unused-image", 640 * recoveryMB);
            // Replaces the "moveToTrash" that `item` fills in. The outcome recorded below is
            // `cleanedByTool`, which gives the bytes freed and no Trash path.
            object.action = "toolCommand";
            object.object = HistoryObject{"dockerImage", id, name, "default"};
            if (auto added = store.addItem(object, tools.id, tools.startedAt))
                (void)store.recordOutcome(ItemOutcome::cleanedByTool(640 * recoveryMB), added->id, now);
        }
        (void)store.finishSession(tools.id, now - 5 * day + 60, false);

        // Sandbox data, four days ago: three apps' in the Trash fold into one row that names no app;
        // the one app's put back since is a row named by its app.
        const HistorySession sandboxes = begin(store, now - 4 * day);
        appsData = sandboxes.id;
        for (const char* app : {"org.gimp.GIMP", "org.inkscape.Inkscape", "org.kde.krita"}) {
            const std::string path = std::string("/home/al/.var/app/") + app;
            // The three share one rule and stay in the Trash, 3 * 2,200,000 = 6,600,000 bytes
            // together. The fourth app has the same rule but is marked restored, which is what
            // sets it apart.
            add(store, sandboxes, path, "footprint.linux.flatpak-data", 2'200'000,
                [&](const Uuid& id) { trash(store, id, path); });
        }
        const std::string vlc = "/home/al/.var/app/org.videolan.VLC";
        add(store, sandboxes, vlc, "footprint.linux.flatpak-data", 1'400'000, [&](const Uuid& id) {
            trash(store, id, vlc);
            (void)store.markRestored(id, vlc, now);
        });
        (void)store.finishSession(sandboxes.id, now - 4 * day + 60, false);

        // Every row state, part of it put back, yesterday.
        const HistorySession partly = begin(store, now - day - 2 * hour);
        // Saved for the pictures that open on this session. It runs from 26 hours to 24 hours
        // before `now`, and each block below leaves its items in a state chosen for its row.
        everyState = partly.id;
        add(store, partly, "/home/al/.cache/google-chrome", "caches.chrome", 1'250 * recoveryMB,
            [&](const Uuid& id) { trash(store, id, "/home/al/.cache/google-chrome"); });
        // Three folders under one rule and in one state, 3 * 410 = 1,230 MB together, so the
        // session also has a group of like items beside the single ones.
        for (const char* path : {"/home/al/code/shop/node_modules", "/home/al/code/blog/node_modules",
                                 "/home/al/code/api/node_modules"})
            add(store, partly, path, "node.project-modules", 410 * recoveryMB,
                [&](const Uuid& id) { trash(store, id, path); });
        // Marked as deleting and never as deleted, so the history holds a deletion that has begun
        // and has no end.
        add(store, partly, "/home/al/.cache/pip", "python.pip-cache", 96 * recoveryMB, [&](const Uuid& id) {
            trash(store, id, "/home/al/.cache/pip");
            (void)store.markDeleting(id, now);
        });
        add(store, partly, "/home/al/.cargo/registry", "rust.cargo-cache", 620 * recoveryMB,
            [&](const Uuid& id) {
                trash(store, id, "/home/al/.cargo/registry");
                (void)store.markRestored(id, "/home/al/.cargo/registry", now);
            });
        // Trashed first, then marked unavailable with the reason "trashCopyMissing": the history
        // knows where the copy went and also that it is no longer there.
        add(store, partly, "/home/al/.cache/yarn", "node.yarn-cache", 210 * recoveryMB, [&](const Uuid& id) {
            trash(store, id, "/home/al/.cache/yarn");
            (void)store.markUnavailable(id, "trashCopyMissing", now);
        });
        add(store, partly, "/home/al/Downloads/setup.run", "installers.downloads", 75 * recoveryMB,
            [&](const Uuid& id) {
                trash(store, id, "/home/al/Downloads/setup.run");
                (void)store.markDeleting(id, now);
                (void)store.markDeleted(id, now);
            });
        NewHistoryItem image =
            item("/var/lib/docker/images/postgres", "docker.unused-image", 380 * recoveryMB);
        image.action = "toolCommand";
        // Gives three fields where the Docker images above give four; the last one keeps its
        // default.
        image.object = HistoryObject{"containerImage", "sha256:4f2a", "postgres:16"};
        if (auto added = store.addItem(image, partly.id, partly.startedAt))
            (void)store.recordOutcome(ItemOutcome::cleanedByTool(380 * recoveryMB), added->id, now);
        NewHistoryItem volume =
            item("/var/lib/docker/volumes/cache", "docker.unused-volume", 55 * recoveryMB);
        // A tool's item like the image, but with no object attached and no outcome recorded, so it
        // stays as `addItem` left it.
        volume.action = "toolCommand";
        (void)store.addItem(volume, partly.id, partly.startedAt); // stopped before the tool answered
        add(store, partly, "/home/al/Documents/keep.txt", "files.user-picked", 1 * recoveryMB,
            [&](const Uuid& id) {
                (void)store.recordOutcome(ItemOutcome::skipped("appRunning: Editor"), id, now);
            });
        (void)store.finishSession(partly.id, now - day, false);

        // Still in the Trash, this morning.
        const HistorySession inTrash = begin(store, now - 2 * hour);
        add(store, inTrash, "/home/al/Downloads/Film.mkv", "files.user-picked", 4'200 * recoveryMB,
            [&](const Uuid& id) {
                trash(store, id, "/home/al/Downloads/Film.mkv");
                // Keeps the item's id, not the session's, since `putBack` takes item ids. The
                // put-back pictures all act on this film.
                conflicted = id;
            });
        add(store, inTrash, "/home/al/code/shop/target", "rust.project-target", 2'900 * recoveryMB,
            [&](const Uuid& id) { trash(store, id, "/home/al/code/shop/target"); });
        (void)store.finishSession(inTrash.id, now - 2 * hour + 60, false);
    }

    // Fills in an item as a move to the Trash; callers that need another action change the result
    // before storing it. `bytes` goes into both the identity and the allocated size, so the two
    // agree.
    static NewHistoryItem item(const std::string& path, const char* rule, std::int64_t bytes) {
        NewHistoryItem item;
        // Ids differ from run to run, so a picture has to reach a session or item through an id
        // saved by the fixture, never through a literal.
        item.id = Uuid::random();
        item.originalPath = path;
        item.identity = FileIdentity{"0000-NOT-MOUNTED", 7, bytes, 1.0};
        item.allocatedSize = bytes;
        item.ruleID = rule;
        item.sourceModule = "QZ-06";
        item.action = "moveToTrash";
        return item;
    }
    static HistorySession begin(HistoryStore& store, double startedAt) {
        return *store.beginSession("review", startedAt);
    }
    // Stores an item and hands its id to `then`, which records the outcome. `then` runs before
    // `add` returns, and not at all if the item wasn't stored, so callers may capture their locals
    // by reference.
    template <class Then>
    static void add(HistoryStore& store, const HistorySession& session, const std::string& path,
                    const char* rule, std::int64_t bytes, Then then) {
        if (auto added = store.addItem(item(path, rule, bytes), session.id, session.startedAt))
            then(added->id);
    }
    // Records a made-up Trash path from the last component and moves no file:
    // "/home/al/code/shop/target" is recorded as "/home/al/.local/share/Trash/files/target".
    static void trash(HistoryStore& store, const Uuid& id, const std::string& path) {
        (void)store.recordOutcome(
            ItemOutcome::trashed("/home/al/.local/share/Trash/files/" + std::string(lastComponent(path))), id,
            now);
    }

    // Built on the first call, which comes from a picture's maker or from the default argument of
    // `recoveryModel`. Later calls return the same history, so an item written through one model
    // is there for the next.
    static RecoveryFixture& shared() {
        static RecoveryFixture* fixture = new RecoveryFixture;
        return *fixture;
    }
};

// A model that never answers ends the run with a message rather than hang it.
void runUntil(const bool& done) {
    // Covers the loop below and goes away with this scope. The cast to whole seconds drops any
    // fraction of the limit.
    const test::Watchdog watchdog("the Recovery shots' model",
                                  std::chrono::duration_cast<std::chrono::seconds>(test::waitLimit));
    // The callback that sets `done` has to run on this thread while events are processed: the flag
    // is a plain bool with no synchronization. Callers capture it by reference, which holds
    // because this function doesn't return before it is set.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
}

// A model over the fixture, loaded, kept for the program's life: the window draws from it after
// `prepare` returns.
RecoveryModel* recoveryModel(std::shared_ptr<HistoryProvider> history = RecoveryFixture::shared().history,
                             HistoryQueue* queue = nullptr, bool loads = true) {
    // Serves the models that bring no queue of their own. It must never be given work that doesn't
    // finish, or later loads would wait behind it.
    static HistoryQueue shared;
    // The application deletes it as it ends, which joins its last worker.
    auto* model = new RecoveryModel(std::move(history), queue ? *queue : shared);
    model->setParent(QCoreApplication::instance());
    // The settings from here to the locator come before `load`, so the load already sees them.
    // Clock, zone, locale and home are fixed to keep the machine's own values out of the pictures.
    model->now = [] { return now; };
    model->timeZone = "UTC";
    model->locale = "en_US";
    model->home = "/home/al";
    model->retention = [] { return HistoryRetention::forever; };
    // Answers false for whatever volume is asked about, so the real disks of the machine have no
    // say.
    model->locator.mountedOverride = [](const std::string&) { return false; };
    // With `loads` false the model is returned at once. A queue that is held would never let
    // `done` be set, and the wait would last until the watchdog ends the run.
    if (loads) {
        bool done = false;
        model->load([&done] { done = true; });
        runUntil(done);
    }
    return model;
}

// The model after a put back of the film answered `answer`.
RecoveryModel* afterPutBack(RestoreResult answer) {
    // The model is loaded with its normal settings first; only the restore step is replaced, so
    // `putBack` runs its usual course around a prepared answer.
    RecoveryModel* model = recoveryModel();
    // Returns one copy of `answer` for each request, so results and requests match in number: one
    // film, one answer. No file is touched.
    model->restoreFunction = [answer](HistoryStore&, std::span<const RestoreRequest> requests,
                                      const TrashLocator&) {
        return std::vector<RestoreResult>(requests.size(), answer);
    };
    bool done = false;
    model->putBack(std::vector<Uuid>{RecoveryFixture::shared().conflicted}, [&done] { done = true; });
    runUntil(done);
    return model;
}

// The Loader stays inactive while `value` is null, so `RecoveryView` is never created without a
// model.
#define HOSTED                                                                                               \
    "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Recovery\n"                                        \
    "Rectangle { id: host; color: Scheme.palette.neutral.step1; Scheme.forced: Scheme.Dark\n"                \
    "  property var value: null\n"                                                                           \
    "  Loader { anchors.fill: parent; active: host.value !== null\n"                                         \
    "    sourceComponent: RecoveryView { model: host.value; offersTrash: true } } }\n"

void recoveryHand(QObject* root, RecoveryModel* model) {
    // Stored as a plain `QObject*`, the type that the `shown` step of "tools-only-chosen" reads
    // back before casting. What is set on the model before this call is already there when the
    // view is created.
    root->setProperty("value", QVariant::fromValue(static_cast<QObject*>(model)));
}

// `make` is copied into the closure and runs when the picture is prepared, so registering opens no
// history, and each preparation gets a new model.
void registerShot(const QString& name, QSize size, std::function<RecoveryModel*()> make) {
    shots::ScreenshotRegistry::add(
        {.view = "Recovery", .name = name, .size = size, .qml = HOSTED, .prepare = [make](QObject* root) {
             recoveryHand(root, make());
         }});
}

// The section in the window: the rail marks Recovery, the toolbar sits above the screen the shell
// makes with the model.
KELVARIN_SCREENSHOT(
    {.view = "Shell",
     .name = "section-recovery",
     .size = {1280, 800},
     .qml = "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Shell\nimport Kelvarin.Recovery\n"
            "Rectangle { id: host; color: Scheme.palette.neutral.step1; property var value: null\n"
            "  QtObject { id: nav; property string selection: \"recovery\"\n"
            "    property var sections: "
            "[\"overview\",\"explorer\",\"applications\",\"leftovers\",\"largeFiles\",\n"
            "      \"duplicates\",\"cleanup\",\"developer\",\"recovery\"]\n"
            "    function title(s) { return s.charAt(0).toUpperCase() + s.slice(1) } }\n"
            "  SectionToolbar { id: bar; x: 88; width: parent.width - 88; disk: \"\"; scans: false }\n"
            "  Loader { x: 88; y: bar.height; width: parent.width - 88; height: parent.height - bar.height\n"
            "    active: host.value !== null\n"
            "    sourceComponent: RecoveryScreen { model: host.value } }\n"
            "  NavigationRail { x: 8; height: parent.height; navigator: nav } }\n",
     .prepare = [](QObject* root) { recoveryHand(root, recoveryModel()); }});

// The initializer is run for its effect: the pictures are registered while the program's globals
// are set up. The makers need the application object, so they may only be called later.
const bool registered = [] {
    // Each name is registered at both sizes, such as "list" at 1280 by 800 and "list-small" at
    // 1100 by 720.
    for (const auto& [suffix, size] :
         {std::pair{"", QSize(1280, 800)}, std::pair{"-small", QSize(1100, 720)}}) {
        auto named = [suffix](const char* name) {
            return QString::fromLatin1(name) + QString::fromLatin1(suffix);
        };
        registerShot(named("list"), size, [] {
            RecoveryModel* model = recoveryModel();
            model->setSelection(RecoveryFixture::shared().everyState);
            return model;
        });
        registerShot(named("tools-only"), size, [] {
            RecoveryModel* model = recoveryModel();
            model->setSelection(RecoveryFixture::shared().toolsOnly);
            return model;
        });
        // The note under "Put all back" appears as the tools-only session is chosen after another.
        shots::ScreenshotRegistry::add({.view = "Recovery",
                                        .name = named("tools-only-chosen"),
                                        .size = size,
                                        .qml = HOSTED,
                                        .prepare =
                                            [](QObject* root) {
                                                RecoveryModel* model = recoveryModel();
                                                // Starts on a different session, so that the choice
                                                // made in `shown` is a real change while the view
                                                // exists.
                                                model->setSelection(RecoveryFixture::shared().everyState);
                                                recoveryHand(root, model);
                                            },
                                        .shown =
                                            [](QObject* root) {
                                                // `prepare` and `shown` are separate lambdas that
                                                // capture nothing; the host's property is how the
                                                // second finds the model made by the first.
                                                auto* model = qobject_cast<RecoveryModel*>(
                                                    root->property("value").value<QObject*>());
                                                model->setSelection(RecoveryFixture::shared().toolsOnly);
                                            }});
        registerShot(named("apps-data"), size, [] {
            RecoveryModel* model = recoveryModel();
            model->setSelection(RecoveryFixture::shared().appsData);
            return model;
        });
        registerShot(named("empty"), size, [] {
            // Static so that the folder outlasts this lambda, as the model goes on using the
            // history in it. No session is ever added.
            static QTemporaryDir empty;
            return recoveryModel(
                test::historyAt(empty.filePath(QStringLiteral("history.sqlite")).toStdString()));
        });
        registerShot(named("failed"), size, [] {
            // The provider's path function returns an error, so there is no database to open.
            // `load` still has to call its callback in this case, or the wait in `recoveryModel`
            // would not end.
            return recoveryModel(
                std::make_shared<HistoryProvider>([]() -> std::expected<std::filesystem::path, std::string> {
                    return std::unexpected(std::string("unable to open database file"));
                }));
        });
        registerShot(named("loading"), size, [] {
            // A queue held by an operation that never ends: the load waits behind it.
            static HistoryQueue held;
            // The operation ignores its `Finished` argument and so never reports its end. The
            // queue is this picture's own, which leaves the shared one free for the others.
            held.enqueue([](const std::shared_ptr<QueuedTask>&, HistoryQueue::Finished) {});
            return recoveryModel(RecoveryFixture::shared().history, &held, false);
        });
        registerShot(named("conflict-place-taken"), size, [] {
            return afterPutBack(RestoreResult::conflicted(
                {RestoreConflict::Kind::destinationExists, "/home/al/Downloads/Film.mkv"}));
        });
        registerShot(named("conflict-folder-gone"), size, [] {
            // Names the folder that is gone, the film's parent, where the picture before names the
            // film's own path.
            return afterPutBack(
                RestoreResult::conflicted({RestoreConflict::Kind::folderMissing, "/home/al/Downloads"}));
        });
        registerShot(named("conflict-other-disk"), size, [] {
            return afterPutBack(
                RestoreResult::conflicted({RestoreConflict::Kind::otherVolume, "/media/al/Backup"}));
        });
        registerShot(named("failure"), size, [] {
            return afterPutBack(RestoreResult::failed("The item or its destination folder disappeared."));
        });
        registerShot(named("already-back"), size,
                     [] { return afterPutBack(RestoreResult::foundBack("/home/al/Downloads/Film.mkv")); });
    }
    // A folder and a file picked by hand, both in the Trash: each row shows the icon of what it moved.
    registerShot("picked-folder-and-file", QSize(1280, 800), [] {
        // Made once: the light and the dark picture read one history.
        static const std::shared_ptr<HistoryProvider> history = [] {
            static QTemporaryDir folder;
            // Real files are made here, unlike in the shared fixture, so that the disk can tell a
            // folder from a file; the name "notes" has no extension to go by.
            const std::string trash = folder.filePath(QStringLiteral("Trash/files")).toStdString();
            // Also creates "Trash/files" itself, and must come first: the stream below creates a
            // file but no missing folders.
            std::filesystem::create_directories(trash + "/old-renders");
            std::ofstream(trash + "/notes") << "notes";
            auto made = test::historyAt(folder.filePath(QStringLiteral("history.sqlite")).toStdString());
            if (auto opened = made->store()) {
                HistoryStore& store = **opened;
                const HistorySession session = RecoveryFixture::begin(store, now - hour);
                // The pair types are spelled out because `name` has to be a `std::string` for the
                // joins below. The outcome is recorded directly, as `RecoveryFixture::trash` would
                // write its made-up path instead of the real one.
                for (const auto& [name, rule] :
                     {std::pair<std::string, const char*>{"old-renders", "explorer.user-picked"},
                      std::pair<std::string, const char*>{"notes", "files.user-picked"}})
                    RecoveryFixture::add(store, session, "/home/al/Videos/" + name, rule, 300 * recoveryMB,
                                         [&](const Uuid& id) {
                                             (void)store.recordOutcome(
                                                 ItemOutcome::trashed(trash + "/" + name), id, now);
                                         });
                (void)store.finishSession(session.id, now - hour + 60, false);
            }
            return made;
        }();
        // Passing a history skips the default argument, so this picture doesn't build the shared
        // fixture.
        return recoveryModel(history);
    });
    return true;
}();

} // namespace

// The next file of a batch may host its views differently.
#undef HOSTED
