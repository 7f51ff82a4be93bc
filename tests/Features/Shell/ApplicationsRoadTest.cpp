/*
 * Takes an AppImage and a user Flatpak through a loaded Qt Quick window, from their rows in the
 * Applications section to the tray, the clean and the outcome cards. FlatpakHome builds the
 * folders and a stub flatpak script, and its methods hand out readers, probes and model
 * dependencies that point into that tree. The script's list file is the state they share: the
 * stub's uninstall empties it, and later reads learn from it that the app is gone. Each step runs
 * on its own time, so the test waits for rows, footprints, tray items and the final phase before
 * it goes on.
 */
#include "Cleanup/ItemDate.h"
#include "Features/Applications/ApplicationsModel.h"
#include "Features/Review/ToolCommandBridge.h"
#include "Features/Shell/RootView.h"
#include "Integrations/FlatpakReader.h"
#include "Integrations/ProcessCommandRunner.h"
#include "tests/Features/Shell/RoadTestSupport.h"
#include "tests/Integrations/FakeTool.h"
#include "tests/QtSupport/ReviewCollaborators.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;
using test::click;
using test::shown;
using test::waitFor;

const std::string kID = "org.example.Fake";
// Comes to app/org.example.Fake/x86_64/stable, which serves both as the folder below the
// installation and as the ref the uninstall command must name.
const std::string kRef = "app/" + kID + "/x86_64/stable";

std::string appImageBytes() {
    // The literal is split because in one piece the hex escape would take the E of ELF as a
    // further digit.
    std::string bytes = "\x7F"
                        "ELF";
    // Four bytes after the four of the ELF mark bring the length to 8, the offset where an
    // AppImage carries "AI" and its type number, here 2.
    bytes.append(4, '\x02');
    bytes += "AI\x02";
    bytes.append(4096, '\0');
    return bytes;
}

// A file that cannot be opened gives empty text, not an error.
std::string readText(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A home with one user Flatpak, removed by a stub flatpak under the tree's usr/bin, and one
// AppImage in ~/Applications; no other application is described.
struct FlatpakHome {
    // Members are set up in the order they are declared: the tree, the home inside it, then the
    // paths built from both. Moving one above what it uses would read a member not yet built.
    test::TempTree tree{test::toolFolder()};
    fs::path home = test::useOwnHome(tree);
    fs::path installation = home / ".local/share/flatpak";
    fs::path deploy = installation / kRef;
    fs::path data = home / ".var/app" / kID;
    fs::path appImage = home / "Applications/Tool.AppImage";
    ToolWorkArea area = *ToolWorkArea::open(tree.path("work"));

    FlatpakHome() {
        // Set before any discovery runs, so the shared data folders are the tree's own and
        // applications installed on the machine do not add rows.
        setenv("XDG_DATA_DIRS", tree.folder("share").c_str(), 1);
        // The tree takes paths relative to its root, so the absolute members are turned back into
        // relative ones here and below.
        tree.file(fs::relative(deploy / "files/bin/fake", tree.root()).string(), 200'000);
        tree.file(fs::relative(data / "config/settings", tree.root()).string(), 50'000);
        // The Name in this desktop entry, Fake, is the title the test later waits for on the app's
        // card.
        tree.text(fs::relative(installation / "exports/share/applications" / (kID + ".desktop"), tree.root())
                      .string(),
                  "[Desktop Entry]\nType=Application\nName=Fake\nExec=flatpak run " + kID + "\n");
        tree.text(fs::relative(appImage, tree.root()).string(), appImageBytes());
        // One row with tabs between id, architecture, branch and installation. The stub prints
        // this file for its list command.
        tree.text("list", kID + "\tx86_64\tstable\tuser\n");
        const std::string at = tree.root().string();
        // The stub adds its arguments to calls and answers by the first one. Its uninstall copies
        // standard input to a file until the input ends, so the caller must close it, then removes
        // the deploy folder and empties the list, as a real removal would show.
        test::fakeTool(tree, "usr/bin/flatpak",
                       "echo \"$*\" >> " + at +
                           "/calls\ncase \"$1\" in\n--version) echo 'Flatpak 1.14.10';;\n"
                           "--installations) ;;\nlist) cat " +
                           at +
                           "/list;;\n"
                           "uninstall) cat > " +
                           at + "/stdin; rm -rf '" + deploy.string() + "'; : > " + at + "/list;;\nesac");
    }

    // The system installation and its configuration also point into the tree, where nothing
    // creates them, so only the user installation has an app to offer.
    FlatpakPlaces places() const {
        return FlatpakPlaces{.userInstallation = installation.string(),
                             .systemInstallation = tree.path("var/lib/flatpak").string(),
                             .installationsConfig = tree.path("etc/flatpak/installations.d").string(),
                             .variables = {{"XDG_DATA_HOME", (home / ".local/share").string()}}};
    }
    // With the tree as root, the lookup finds the stub in its usr/bin and not a flatpak of the
    // machine.
    ToolLocator locator() const { return ToolLocator{.home = home.string(), .root = tree.root().string()}; }
    FlatpakReader reader() const {
        return FlatpakReader{std::make_shared<ProcessCommandRunner>(), locator(), home.string(), area,
                             places()};
    }
    // Both probes share one runner. The process folder lies in the tree as well, so programs
    // running on the machine have no say in the clean.
    std::shared_ptr<ToolCommandBridge> bridge() const {
        const auto runner = std::make_shared<ProcessCommandRunner>();
        return std::make_shared<ToolCommandBridge>(ToolProbe{runner, locator(), home.string(), area, {}},
                                                   ObjectProbe{.runner = runner,
                                                               .locator = locator(),
                                                               .home = home.string(),
                                                               .workArea = area,
                                                               .flatpak = places(),
                                                               .procRoot = tree.path("proc").string()});
    }
    // Flatpak alone answers for the app's data, as the window's own check does.
    std::function<bool(const AbsentApp&)> isInstalled() const {
        // The reader and the path are captured by value, so the function holds no reference to
        // this object.
        return [reader = reader(), deploy = deploy](const AbsentApp& app) {
            // An app that Flatpak does not answer for counts as installed, which is the careful
            // answer: data that requires an absent app then stays.
            if (!app.flatpakOnly)
                return true;
            // No value means the list could not be read, an empty set that it was read and held
            // nothing. The emplace before the loop keeps the two apart when the stub's list is
            // empty.
            std::optional<std::set<std::string>> listed;
            if (const auto answer = reader.read()) {
                listed.emplace();
                for (const FlatpakRow& row : answer->rows)
                    listed->insert(row.id);
            }
            return flatpakAppInstalled(app.identifier, listed,
                                       [&](std::string_view) { return fs::exists(deploy); });
        };
    }
    ApplicationsModel::Dependencies applications() const {
        // Shared, so that copies of the discover function use one catalog and keep it alive.
        auto catalog = std::make_shared<const AppCatalog>(defaultAppCatalog(reader()));
        ApplicationsModel::Dependencies deps;
        deps.discover = [catalog] { return catalog->discover(); };
        // No app is reported as running, whatever runs on the machine during the test.
        deps.runningMarkers = [](const std::vector<InstalledApp>&) { return std::set<std::string>{}; };
        deps.removal = AppRemoval{.home = home.string(),
                                  .user = ::geteuid(),
                                  .packageOwns = {},
                                  .installations = {installation.string()}};
        // Collects whole refs where isInstalled collects ids: two branches of one app share an id
        // but not a ref. A failed read gives no value, so it is not mistaken for an empty list.
        deps.listedFlatpakRefs = [reader = reader()]() -> std::optional<std::set<std::string>> {
            const auto answer = reader.read();
            if (!answer)
                return std::nullopt;
            std::set<std::string> refs;
            for (const FlatpakRow& row : answer->rows)
                refs.insert(row.ref());
            return refs;
        };
        return deps;
    }
};

// A person uninstalls an AppImage and a user Flatpak from the Applications section and cleans the
// tray: the AppImage goes to the Trash, Flatpak removes its app by the whole ref, then the app's
// data goes to the Trash; the section shows both outcomes.
TEST(ApplicationsRoad, AnAppImageAndAUserFlatpakAreUninstalledThroughTheTray) {
    FlatpakHome h;
    const std::string root = h.tree.root().string();
    test::OwnReviewStore own(h.tree.path("history/history.sqlite"), h.home.string());
    ReviewStore store([&] {
        // Starts from the test collaborators and replaces only the cleanup, so that the clean
        // really moves files and runs the stub through the bridge.
        ReviewStore::Collaborators c = test::reviewCollaborators(own.history, own.queue, h.home.string());
        c.cleanup = ReviewStore::runnerCleanup(
            own.history, h.bridge(), [] { return ItemDate::fromTimePoint(std::chrono::system_clock::now()); },
            TrashEnvironment::current(), h.isInstalled());
        return c;
    }());
    test::DefaultsFile file(R"({"onboarding.completed": true})");
    SettingsStore settings(*file.defaults);
    RootView::Services services = test::emptyRootServices(*file.defaults, settings);
    const std::string home = h.home.string();
    // The strings are copied into the function, which therefore does not depend on the test's
    // locals.
    services.makeSessions = [root, home](const SettingsStore&) {
        const RuleSet rules = RuleSet::builtInWithPlaces(home, std::nullopt);
        auto deps = ScanSession::Dependencies::production(root, rules);
        deps.quick.reset();
        auto startup =
            std::make_shared<ScanSession>(root, rules, InactivityPolicy{}, IgnoredFolders{}, std::move(deps));
        ScopeCoverage coverage;
        // One mount point here and a monitor with no volumes below keep the machine's other disks
        // out of the sessions.
        coverage.mountPoints = [] { return std::vector<std::string>{"/"}; };
        return std::make_unique<ScanSessions>(
            startup, std::make_unique<VolumeMonitor>([] { return std::vector<MountedVolume>{}; }, false),
            coverage,
            [](const std::string& r) { return std::shared_ptr<ScanSession>(test::makeSession(r)); });
    };
    services.applications = [&h] { return h.applications(); };
    // The services hold the addresses of the link, the store and the home. All three are declared
    // before the root view, so they are destroyed after it.
    ReviewStoreLink link(store);
    services.review = &link;
    services.reviewStore = &store;
    RootView rootView(std::move(services));
    rootView.navigator().setSelection(SidebarSection::applications);
    ApplicationsModel& model = *rootView.applicationsObject();

    auto loaded = test::loadWindow(&rootView, &store);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    // As the window does once shown: the clean's disk changes reach the scan from here on.
    rootView.appear();
    // Exactly two rows, the AppImage and the Flatpak: a third would mean that an application from
    // outside the tree was found.
    ASSERT_TRUE(waitFor([&] {
        loaded.settle();
        return test::allShown(loaded.object.get(), "applicationRow").size() == 2;
    })) << loaded.warningText().toStdString();

    // The clicks wait for the footprints of this scan and for an idle model, so no uninstall
    // starts on figures that are still changing.
    rootView.sessions().startupSession()->startFullScan();
    ASSERT_TRUE(waitFor([&] { return model.hasCurrentFootprints() && !model.isBusy(); }));

    // The card of the app, then its Uninstall button: the card of the app before may still stand
    // while the new one comes.
    const auto uninstall = [&](const fs::path& path, const char* name) {
        // The tray an earlier uninstall opened stands over the card: the person closes it first.
        if (store.isTrayOpen()) {
            store.toggleTray();
            // It slides out before it goes: until then a click meant for the card lands on it.
            EXPECT_TRUE(waitFor([&] {
                loaded.settle();
                return shown(loaded.object.get(), "reviewTraySlot") == nullptr;
            }));
        }
        model.setSelection(path.string());
        QQuickItem* button = nullptr;
        EXPECT_TRUE(waitFor([&] {
            loaded.settle();
            // A single visible cardName means the change of cards is over. The button is looked up
            // again on every pass, since one found earlier may belong to the card that is leaving.
            const QQuickItem* title = shown(loaded.object.get(), "cardName");
            button = shown(loaded.object.get(), "uninstallButton");
            return title && title->property("text").toString() == name &&
                   test::allShown(loaded.object.get(), "cardName").size() == 1 && button &&
                   button->isEnabled();
        }));
        // EXPECT_TRUE does not stop the test, so after a failed wait the button may still be null.
        if (button)
            click(loaded, button);
    };
    uninstall(h.appImage, "Tool");
    ASSERT_TRUE(waitFor([&] { return store.list().items.size() == 1 && model.uninstalling().empty(); }));
    EXPECT_EQ(store.list().items.front().path(), h.appImage.string());
    // The AppImage enters the tray already checked, unlike the two Flatpak items below.
    EXPECT_TRUE(store.list().items.front().isSelected);

    uninstall(h.deploy, "Fake");
    // Three items: the AppImage from before, the Flatpak app and its data.
    ASSERT_TRUE(waitFor([&] { return store.list().items.size() == 3 && model.uninstalling().empty(); }));
    // The app by Flatpak and its data, both unchecked until the person checks them in the tray.
    QStringList flatpakItems;
    for (const ReviewItem& item : store.list().items) {
        if (item.path() == h.deploy.string()) {
            EXPECT_TRUE(item.runsToolCommand());
            ASSERT_TRUE(item.toolObject);
            EXPECT_EQ(item.toolObject->id, kRef);
        } else if (item.path() == h.data.string()) {
            EXPECT_TRUE(item.movesToTrash());
            ASSERT_TRUE(item.requiresAbsentApp);
            EXPECT_TRUE(item.requiresAbsentApp->flatpakOnly);
        } else {
            // What is left is the AppImage, which must not reach the check below for an unchecked
            // item.
            continue;
        }
        EXPECT_FALSE(item.isSelected);
        flatpakItems.push_back(QString::fromStdString(item.id.text()));
    }
    // Both paths must have been met: an item missing from the tray would otherwise skip its checks
    // in the loop unnoticed.
    ASSERT_EQ(flatpakItems.size(), 2);
    store.setSelected(true, flatpakItems);

    ASSERT_TRUE(store.clean());
    // The wait also ends on a failed or changed run, so the next line reports that phase at once
    // and not a timeout.
    ASSERT_TRUE(waitFor([&] {
        const QString phase = store.phaseName();
        return phase == "finished" || phase == "failed" || phase == "changed";
    }));
    ASSERT_EQ(store.phaseName().toStdString(), "finished");

    EXPECT_FALSE(fs::exists(h.appImage));
    EXPECT_FALSE(fs::exists(h.deploy));
    EXPECT_FALSE(fs::exists(h.data));
    const std::string calls = readText(h.tree.path("calls"));
    // The line break in the searched text proves that the command ended with the whole ref and
    // nothing came after it.
    EXPECT_NE(calls.find("uninstall --user --noninteractive -y " + kRef + "\n"), std::string::npos) << calls;
    // Flatpak must not delete the data itself, because it goes to the Trash as an item of its own.
    EXPECT_EQ(calls.find("--delete-data"), std::string::npos);
    EXPECT_EQ(readText(h.tree.path("stdin")), "");
    const auto* finished = store.phaseValue().as<ReviewPhase::Finished>();
    ASSERT_NE(finished, nullptr);
    ASSERT_EQ(finished->report.results.size(), 3u);
    // The app first, by its tool; then the files.
    EXPECT_EQ(finished->report.results[0].status, ItemStatus::cleanedByTool);
    // The data can go only after the tool has run: it requires an absent app, and by then the stub
    // has removed the folder and emptied its list. That is why the app comes first although the
    // AppImage entered the tray before it.
    EXPECT_EQ(finished->report.results[1].status, ItemStatus::trashed);
    EXPECT_EQ(finished->report.results[2].status, ItemStatus::trashed);

    // The scan's tree catches up with the clean and Review lets the moved paths go; each app's
    // card still shows its outcome (the Flatpak's once Flatpak no longer lists it), and neither
    // app is listed once another is selected.
    ASSERT_TRUE(waitFor([&] { return store.movedPaths().empty() && model.hasCurrentFootprints(); }));
    for (const fs::path& app : {h.appImage, h.deploy}) {
        SCOPED_TRACE(app.string());
        model.setSelection(app.string());
        // Both the model's card and the ring in the window are checked, since the model can change
        // before the window has drawn it.
        ASSERT_TRUE(waitFor([&] {
            loaded.settle();
            return model.card().value("mode").toString() == "outcome" &&
                   shown(loaded.object.get(), "outcomeRing") != nullptr;
        })) << model.card().value("mode").toString().toStdString();
    }
    // Flatpak's list, read again after the run, no longer holds the app's ref.
    EXPECT_TRUE(waitFor([&] { return model.goneTools().contains(h.deploy.string()); }));
    // Cleared before the rows are read, because an app that is gone may stay listed while it is
    // selected, to show its outcome.
    model.setSelection(std::nullopt);
    EXPECT_TRUE(std::ranges::none_of(model.rows(), [&](const ApplicationRow& row) {
        return row.app->path == h.appImage.string() || row.app->path == h.deploy.string();
    }));
    // Checked last so that it covers warnings from the whole road, from loading the window to the
    // outcome cards.
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

} // namespace
} // namespace kelvarin
