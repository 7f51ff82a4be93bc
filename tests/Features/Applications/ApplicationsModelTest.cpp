#include "Features/Applications/ApplicationsModel.h"
#include "Cleanup/Revalidator.h"
#include "Features/Applications/ProgramPlaces.h"
#include "Features/Applications/RunningAppMarkers.h"
#include "Features/Resources/AppFormat.h"
#include "Features/Resources/Texts.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "Rules/AppCatalog.h"
#include "Rules/LinuxPlaces.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/AppImageFile.h"
#include "tests/Support/TempTree.h"

#include <QQuickItem>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <map>

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using test::appImageBytes;
using test::TempTree;

// Stands in for the Review store: records what it is given.
class FakeReview final : public ApplicationsReview {
public:
    std::set<std::string> moved;
    std::vector<ReviewItem> items;
    int opened = 0;
    std::vector<std::function<void()>> watchers;

    const std::set<std::string>& movedPaths() const override { return moved; }
    std::unordered_set<std::string> itemPaths() const override {
        std::unordered_set<std::string> paths;
        for (const ReviewItem& item : items)
            paths.insert(item.path());
        return paths;
    }
    Added addItems(const std::vector<ReviewItem>& added) override {
        Added result;
        for (const ReviewItem& item : added) {
            if (std::ranges::any_of(items,
                                    [&](const ReviewItem& listed) { return listed.path() == item.path(); }))
                ++result.alreadyListed;
            else if (!item.canBeSelected())
                ++result.refused;
            else {
                items.push_back(item);
                ++result.added;
            }
        }
        changed();
        return result;
    }
    void openTray() override { ++opened; }
    void watch(QObject*, std::function<void()> changed) override { watchers.push_back(std::move(changed)); }
    void changed() {
        for (const auto& watcher : watchers)
            watcher();
    }
};

// A home with one AppImage and its cache, scanned for real, and a catalog that lists it.
struct Fixture {
    TempTree tree;
    std::string home = tree.folder("home").string();
    std::string appImage = tree.text("home/Applications/Tool.AppImage", appImageBytes()).string();
    std::string cache = tree.file("home/.cache/tool/blob", 4096).string();
    FakeReview review;
    std::unique_ptr<ScanSession> session;
    int discoveries = 0;
    std::set<std::string> running;

    InstalledApp app(const std::string& path, std::string name) const {
        InstalledApp a{.path = path, .name = std::move(name), .source = InstalledApp::Source::user};
        a.kind = AppSourceKind::appImage;
        a.execName = "tool";
        return a;
    }

    ApplicationsModel::Dependencies deps() {
        ApplicationsModel::Dependencies d;
        d.discover = [this] {
            ++discoveries;
            return std::vector<InstalledApp>{app(appImage, "Tool")};
        };
        d.readDropped = [this](const std::string& path) -> std::optional<InstalledApp> {
            if (!AppCatalog::isAppImage(path))
                return std::nullopt;
            return app(path, path.substr(path.rfind('/') + 1));
        };
        d.runningMarkers = [this](const std::vector<InstalledApp>&) { return running; };
        d.removal = AppRemoval{.home = home, .user = ::geteuid(), .packageOwns = {}, .installations = {}};
        return d;
    }

    Fixture() {
        test::testApplication();
        const RuleSet rules = RuleSet::builtIn(home, std::nullopt).withLinuxPlaces(XdgBases{});
        session = std::make_unique<ScanSession>(home, rules, InactivityPolicy{}, IgnoredFolders{}, [&] {
            ScanSession::Dependencies d = ScanSession::Dependencies::production(home, rules);
            d.quick.reset();
            return d;
        }());
    }
    void scan() {
        session->scan();
        test::runUntil([&] { return session->hasResult() && test::settled(*session); });
    }
};

TEST(ApplicationsModel, DiscoversOnceMeasuresEachRevisionAndUninstallsIntoReview) {
    Fixture f;
    ApplicationsModel model(*f.session, &f.review, f.deps());
    model.setRunning(true);
    test::runUntil([&] { return !model.isLoadingApps() && !model.isBusy(); });
    ASSERT_EQ(model.apps().size(), 1u);
    // No scan: no footprint, and an uninstall changes nothing, not even the selection.
    EXPECT_FALSE(model.hasCurrentFootprints());
    model.uninstall(f.appImage);
    EXPECT_FALSE(model.selection());

    f.scan();
    test::runUntil([&] { return model.hasCurrentFootprints() && !model.isBusy(); });
    const auto rows = model.rows();
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_TRUE(rows[0].footprint);
    EXPECT_TRUE(model.mayMove(f.appImage));
    EXPECT_TRUE(model.card().isEmpty());
    model.setSelection(f.appImage);
    EXPECT_EQ(model.card().value("mode").toString(), "preview");

    model.uninstall(f.appImage);
    // A second request while the plan is built is ignored.
    model.uninstall(f.appImage);
    EXPECT_EQ(model.selection(), f.appImage);
    test::runUntil([&] { return model.uninstalling().empty() && !model.isBusy(); });
    EXPECT_EQ(f.review.opened, 1);
    std::set<std::string> proposed;
    for (const ReviewItem& item : f.review.items)
        proposed.insert(item.path());
    EXPECT_TRUE(proposed.contains(f.appImage));
    EXPECT_EQ(model.card().value("control").toMap().value("inReview").toBool(), true);

    // After the clean: the app stays listed while selected, with its outcome, and the count drops it.
    f.review.moved = {f.appImage};
    f.review.changed();
    EXPECT_EQ(model.count(ApplicationsFilter::all), 0);
    EXPECT_EQ(model.rows().size(), 1u);
    EXPECT_EQ(model.card().value("mode").toString(), "outcome");
    EXPECT_TRUE(model.rowList()->rows()[0].values[int(ApplicationRowRole::inTrash)].toBool());
    model.setSelection(std::nullopt);
    EXPECT_TRUE(model.rows().empty());

    // Showing the section again never discovers again.
    model.setRunning(false);
    model.setRunning(true);
    test::runUntil([&] { return !model.isBusy(); });
    EXPECT_EQ(f.discoveries, 1);
}

// Review forgets a moved path once the scan no longer holds it; the catalog still lists the app.
// It stays out of the list with the outcome of what it had, until it is put back.
TEST(ApplicationsModel, AnUninstalledAppStaysGoneAfterTheScanCatchesUpUntilPutBack) {
    Fixture f;
    ApplicationsModel model(*f.session, &f.review, f.deps());
    model.setRunning(true);
    f.scan();
    test::runUntil([&] { return model.hasCurrentFootprints() && !model.isBusy(); });
    model.setSelection(f.appImage);
    const QString before = model.card().value("totalText").toString();
    ASSERT_FALSE(before.isEmpty());

    const std::string away = f.tree.folder("trash").string() + "/Tool.AppImage";
    ASSERT_EQ(std::rename(f.appImage.c_str(), away.c_str()), 0);
    f.review.moved = {f.appImage};
    f.review.changed();
    ASSERT_EQ(model.card().value("mode").toString(), "outcome");
    const QString moved = model.card().value("outcome").toMap().value("movedText").toString();

    // The scan catches up and Review lets the path go.
    const auto rescan = [&] {
        const int revision = f.session->revision();
        f.scan();
        test::runUntil([&] {
            return f.session->revision() != revision && model.hasCurrentFootprints() && !model.isBusy();
        });
    };
    rescan();
    f.review.moved.clear();
    f.review.changed();
    EXPECT_EQ(model.card().value("mode").toString(), "outcome");
    EXPECT_EQ(model.card().value("outcome").toMap().value("movedText").toString(), moved);
    // The card's total is what is left of the app, as its row says.
    EXPECT_EQ(model.card().value("totalText").toString(),
              model.card().value("outcome").toMap().value("staysText").toString());
    EXPECT_NE(model.card().value("totalText").toString(), before);
    // Nothing is left to show in the file manager.
    EXPECT_FALSE(model.card().value("control").toMap().value("chip").toBool());
    EXPECT_EQ(model.count(ApplicationsFilter::all), 0);
    model.setSelection(std::nullopt);
    EXPECT_TRUE(model.rows().empty());

    // Put back: the next scan holds it again and it is listed as before.
    ASSERT_EQ(std::rename(away.c_str(), f.appImage.c_str()), 0);
    rescan();
    EXPECT_EQ(model.count(ApplicationsFilter::all), 1);
    ASSERT_EQ(model.rows().size(), 1u);
    model.setSelection(f.appImage);
    EXPECT_EQ(model.card().value("mode").toString(), "preview");
}

// Flatpak's sizes take one run of flatpak per app: the rows show first, then each size fills its
// row in place, the size order moving the rows and the total following.
// While a planned Flatpak app waits for Flatpak to remove it, each change of the Review list asks
// Flatpak whether it still lists the app: one question at a time, and one more after it for the
// changes that came meanwhile, however many there were.
TEST(ApplicationsModel, FlatpakIsAskedOnceAtATimeWhateverTheReviewDoes) {
    Fixture f;
    const std::string notes =
        f.tree.folder("home/.local/share/flatpak/app/org.example.Notes/x86_64/stable").string();
    f.tree.file("home/.local/share/flatpak/app/org.example.Notes/x86_64/stable/files/bin", 4096);
    InstalledApp app{.path = notes, .name = "Notes", .source = InstalledApp::Source::user};
    app.kind = AppSourceKind::flatpakUser;
    app.bundleID = "org.example.Notes";
    app.ref = "app/org.example.Notes/x86_64/stable";
    ApplicationsModel::Dependencies deps = f.deps();
    deps.discover = [app] { return std::vector<InstalledApp>{app}; };
    std::atomic<int> asked = 0, asking = 0, most = 0;
    std::atomic<bool> answer = false, listed = true;
    deps.listedFlatpakRefs = [&]() -> std::optional<std::set<std::string>> {
        ++asked;
        const int now = ++asking;
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        while (!answer)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        --asking;
        return listed ? std::set<std::string>{app.ref} : std::set<std::string>{};
    };
    ApplicationsModel model(*f.session, &f.review, std::move(deps));
    model.setRunning(true);
    test::runUntil([&] { return !model.isLoadingApps() && !model.isBusy(); });
    f.scan();
    test::runUntil([&] { return model.hasCurrentFootprints() && !model.isBusy(); });
    model.uninstall(notes);
    test::runUntil([&] { return model.plans().contains(notes); });
    for (int i = 0; i < 20; ++i)
        f.review.changed();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    answer = true;
    test::runUntil([&] { return !model.isBusy(); });
    EXPECT_EQ(most.load(), 1);
    EXPECT_LE(asked.load(), 2);
    EXPECT_FALSE(model.goneTools().contains(notes));
    listed = false;
    f.review.changed();
    test::runUntil([&] { return !model.isBusy(); });
    EXPECT_TRUE(model.goneTools().contains(notes));
}

TEST(ApplicationsModel, RowsShowBeforeTheSizesWhichThenFillIn) {
    Fixture f;
    const auto flatpak = [&f](const std::string& id) {
        InstalledApp app{.path =
                             f.tree.folder("home/.local/share/flatpak/app/" + id + "/x86_64/stable").string(),
                         .name = id.substr(id.rfind('.') + 1),
                         .bundleID = id,
                         .source = InstalledApp::Source::user};
        app.kind = AppSourceKind::flatpakUser;
        app.ref = "app/" + id + "/x86_64/stable";
        app.flatpakInstallation = "user";
        return app;
    };
    const std::vector<InstalledApp> apps{f.app(f.appImage, "Tool"), flatpak("org.example.Big"),
                                         flatpak("org.example.Small")};
    const std::map<std::string, std::int64_t> sizes{{apps[1].path, 500'000'000}, {apps[2].path, 100'000'000}};
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<int> asked = 0;
    ApplicationsModel::Dependencies deps = f.deps();
    deps.discover = [apps] { return apps; };
    deps.bundleSize = [&](const InstalledApp& app) -> std::optional<std::int64_t> {
        ++asked;
        released.wait();
        return sizes.at(app.path);
    };
    ApplicationsModel model(*f.session, &f.review, std::move(deps));
    // Released before the model goes, whatever fails, so its size threads can end.
    struct Release {
        std::promise<void>& promise;
        bool done = false;
        void operator()() {
            if (!std::exchange(done, true))
                promise.set_value();
        }
        ~Release() { (*this)(); }
    } open{release};

    f.scan();
    model.setRunning(true);
    test::runUntil([&] { return model.rowCount() == 3 && model.hasCurrentFootprints() && asked == 2; });
    const auto names = [&] {
        std::vector<std::string> out;
        for (const RowListModel::Row& row : model.rowList()->rows())
            out.push_back(row.values[int(ApplicationRowRole::name)].toString().toStdString());
        return out;
    };
    // Listed and measured while both sizes are held: the AppImage, the only one with bytes, first.
    EXPECT_EQ(names(), (std::vector<std::string>{"Tool", "Big", "Small"}));
    EXPECT_TRUE(std::ranges::none_of(model.apps(),
                                     [](const InstalledApp& app) { return app.bundleBytes.has_value(); }));
    const std::int64_t toolTotal = model.rows()[0].total();
    EXPECT_LT(model.rowsTotal(), 1'000'000);

    int resets = 0, moves = 0;
    QObject::connect(model.rowList(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(model.rowList(), &QAbstractItemModel::rowsMoved, [&] { ++moves; });
    open();
    test::runUntil([&] { return !model.isBusy(); });
    EXPECT_EQ(names(), (std::vector<std::string>{"Big", "Small", "Tool"}));
    EXPECT_EQ(resets, 0);
    EXPECT_GE(moves, 1);
    // The bundle's size is Flatpak's, not what its deploy folder holds on disk.
    EXPECT_EQ(model.rowsTotal(), toolTotal + 600'000'000);
    const std::int64_t bigTotal = model.rows()[0].total();
    EXPECT_EQ(bigTotal, 500'000'000);
    EXPECT_EQ(model.rowList()->rows()[0].values[int(ApplicationRowRole::sizeText)].toString(),
              AppFormat::bytes(bigTotal));
    EXPECT_EQ(model.summary().value("number").toString() + " " + model.summary().value("unit").toString(),
              AppFormat::bytes(model.rowsTotal()));

    // A new scan measures again with the sizes kept; none is asked twice.
    f.scan();
    test::runUntil([&] { return model.hasCurrentFootprints() && !model.isBusy(); });
    EXPECT_EQ(names(), (std::vector<std::string>{"Big", "Small", "Tool"}));
    EXPECT_EQ(model.rows()[0].total(), bigTotal);
    EXPECT_EQ(asked, 2);
}

TEST(ApplicationsModel, DroppedFilesRunningSetAndTheExactBytesOfADrop) {
    Fixture f;
    ApplicationsModel model(*f.session, &f.review, f.deps());
    model.setRunning(true);
    test::runUntil([&] { return !model.isLoadingApps() && !model.isBusy(); });

    const std::string odd = f.tree.text("home/Downloads/caf\xFF.AppImage", appImageBytes()).string();
    const std::string named = f.tree.text("home/Downloads/x.AppImage", "not an AppImage").string();
    const std::string app = f.tree.folder("home/Downloads/Other.app").string();
    const std::string document = f.tree.text("home/notes.txt", "words").string();
    QList<QUrl> urls;
    for (const std::string& path : {document, named, odd})
        urls.push_back(QUrl::fromEncoded(
            "file://" + QByteArray(path.data(), qsizetype(path.size())).toPercentEncoding("/")));
    EXPECT_EQ(ApplicationsModel::droppedPath(urls.back()), odd);
    // The files are read for their mark off the main thread: a drag is refused until that answer
    // is in, then asked again on the next move.
    for (const auto& [dragged, holds] :
         std::vector<std::pair<QList<QUrl>, bool>>{{{urls[0], urls[1]}, false}, {urls, true}}) {
        int answers = 0;
        const auto connection =
            QObject::connect(&model, &ApplicationsModel::dropCheckChanged, [&] { ++answers; });
        EXPECT_FALSE(model.acceptsDrop(dragged));
        test::runUntil([&] { return !model.isBusy(); });
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(model.acceptsDrop(dragged), holds);
        EXPECT_FALSE(model.isBusy());
        QObject::disconnect(connection);
    }
    // A ".app" folder and an app already listed are taken at once, without reading anything.
    const auto urlOf = [](const std::string& path) {
        return QUrl::fromEncoded("file://" +
                                 QByteArray(path.data(), qsizetype(path.size())).toPercentEncoding("/"));
    };
    EXPECT_TRUE(model.acceptsDrop({urlOf(app)}));
    EXPECT_TRUE(model.acceptsDrop({urlOf(f.appImage)}));
    EXPECT_FALSE(model.isBusy());
    EXPECT_EQ(model.drop(urls), QString());
    test::runUntil([&] { return !model.isBusy(); });
    ASSERT_EQ(model.apps().size(), 2u);
    EXPECT_EQ(model.apps().back().path, odd);
    EXPECT_EQ(model.selection(), odd);

    // A listed one is selected, not read again; a ".app" folder is refused with the message.
    EXPECT_FALSE(model.addDropped(f.appImage));
    EXPECT_EQ(model.selection(), f.appImage);
    const auto refused = model.addDropped(app);
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, "“Other.app” is an app for another system. You can add AppImage files here.");
    EXPECT_EQ(model.apps().size(), 2u);

    // Running by the AppImage's own file; an unchanged set publishes nothing.
    int published = 0;
    QObject::connect(&model, &ApplicationsModel::rowsChanged, [&] { ++published; });
    f.running = {odd};
    model.refreshRunning();
    test::runUntil([&] { return !model.isBusy(); });
    EXPECT_EQ(published, 1);
    model.refreshRunning();
    test::runUntil([&] { return !model.isBusy(); });
    EXPECT_EQ(published, 1);
    // An app without an ID runs by its own file: its dot, the Running chip and the filter agree.
    EXPECT_EQ(model.count(ApplicationsFilter::running), 1);
    EXPECT_TRUE(std::ranges::any_of(model.rows(), [](const ApplicationRow& r) { return r.isRunning; }));
    model.setFilter(ApplicationsFilter::running);
    ASSERT_EQ(model.rows().size(), 1u);
    EXPECT_EQ(model.rows()[0].app->path, odd);
    model.setFilter(ApplicationsFilter::all);
}

// Two AppImages whose names read alike as text, one not UTF-8 and one holding U+FFFD: each row's
// key selects and reveals its own file.
TEST(ApplicationsModel, EachRowsKeyNamesItsOwnAppWhenNamesReadAlike) {
    Fixture f;
    std::vector<std::string> paths;
    for (const char* name : {"bad\xff\xfename.AppImage", "bad\uFFFD\uFFFDname.AppImage"})
        paths.push_back(f.tree.text(std::string("home/Applications/") + name, appImageBytes()).string());
    ApplicationsModel::Dependencies deps = f.deps();
    deps.discover = [&] {
        std::vector<InstalledApp> apps;
        for (const std::string& path : paths)
            apps.push_back(f.app(path, "Same"));
        return apps;
    };
    std::vector<std::vector<std::string>> revealed;
    deps.reveal = [&](const std::vector<std::string>& shown) { revealed.push_back(shown); };
    ApplicationsModel model(*f.session, &f.review, deps);
    model.setRunning(true);
    test::runUntil([&] { return !model.isLoadingApps() && !model.isBusy(); });
    const auto& rows = model.rowList()->rows();
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_NE(rows[0].key, rows[1].key);
    for (const RowListModel::Row& row : rows) {
        model.select(row.key);
        ASSERT_TRUE(model.selection());
        EXPECT_EQ(model.selectedKey(), row.key);
        model.reveal(row.key);
        ASSERT_FALSE(revealed.empty());
        EXPECT_EQ(revealed.back(), std::vector<std::string>{*model.selection()});
    }
    std::vector<std::string> selected;
    for (const auto& shown : revealed)
        selected.push_back(shown.front());
    std::ranges::sort(selected);
    std::ranges::sort(paths);
    EXPECT_EQ(selected, paths);
    model.setRunning(false);
}

// A program installed by hand runs by its file, as the check before a clean sees it: the list shows
// its dot and counts it under Running, exactly where a clean of its items would wait.
TEST(ApplicationsModel, AppsRunInTheListWhereTheCleanWouldWait) {
    Fixture f;
    InstalledApp hand{.path = f.home + "/.local/share/applications/tool.desktop",
                      .name = "Hand Tool",
                      .bundleID = "tool",
                      .source = InstalledApp::Source::user};
    hand.kind = AppSourceKind::manual;
    hand.program = "/opt/tool/bin/tool";
    InstalledApp idle = hand;
    idle.path = f.home + "/.local/share/applications/idle.desktop";
    idle.name = "Idle";
    idle.bundleID = "idle";
    idle.program = "/opt/idle/bin/idle";
    const std::vector<InstalledApp> apps{f.app(f.appImage, "Tool"), hand, idle};
    ApplicationsModel::Dependencies deps = f.deps();
    deps.discover = [&apps] { return apps; };
    f.running = {"/opt/tool/bin/tool", "/usr/bin/bash"};
    ApplicationsModel model(*f.session, &f.review, std::move(deps));
    model.setRunning(true);
    test::runUntil([&] { return !model.isLoadingApps() && !model.isBusy(); });
    model.refreshRunning();
    test::runUntil([&] { return !model.isBusy(); });

    const auto running = runningAppGuards(f.running, {}, apps);
    for (const ApplicationRow& row : model.rows()) {
        SCOPED_TRACE(row.app->name);
        ReviewItem item;
        item.requiresNotRunning = UninstallPlan::guards(*row.app);
        EXPECT_EQ(row.isRunning, Revalidator::blockingApplication(item, running).has_value());
        EXPECT_EQ(row.isRunning, row.app->name == "Hand Tool");
    }
    EXPECT_EQ(model.count(ApplicationsFilter::running), 1);
}

TEST(RunningAppMarkers, APackageAppRunsWhenItsPackageOwnsARunningProgram) {
    test::TempTree tree;
    const std::string admin = tree.folder("dpkg").string();
    tree.text("dpkg/status",
              "Package: vim\nStatus: install ok installed\nPriority: optional\nVersion: 2:9.1\n\n"
              "Package: gedit\nStatus: install ok installed\nPriority: optional\nVersion: 46\n\n");
    tree.text("dpkg/info/vim.list", "/usr/bin/vim.basic\n/usr/share/applications/vim.desktop\n");
    tree.text("dpkg/info/gedit.list", "/usr/bin/gedit\n/usr/share/applications/org.gnome.gedit.desktop\n");
    const auto packaged = [](std::string path, std::string id, AppSourceKind kind = AppSourceKind::package) {
        InstalledApp app{.path = std::move(path), .name = id, .bundleID = id};
        app.kind = kind;
        return app;
    };
    const std::vector<InstalledApp> apps{
        packaged("/usr/share/applications/vim.desktop", "vim"),
        packaged("/usr/share/applications/org.gnome.gedit.desktop", "org.gnome.gedit"),
        packaged("/opt/x/x.desktop", "x", AppSourceKind::manual)};
    EXPECT_EQ(packageAppMarkers({"/usr/bin/vim.basic", "org.example.Sandbox"}, apps, admin),
              std::set<std::string>{"vim"});
    EXPECT_TRUE(packageAppMarkers({"/usr/bin/other"}, apps, admin).empty());
    EXPECT_TRUE(packageAppMarkers({"/usr/bin/vim.basic"}, apps, tree.path("none").string()).empty());
}

TEST(ApplicationsScreen, ListThenCardAndAnEmptyState) {
    Fixture f;
    ApplicationsModel model(*f.session, &f.review, f.deps());
    auto loaded = test::loadQml(
        QUrl("qrc:/Kelvarin/Applications/ApplicationsScreen.qml"),
        {{"model", QVariant::fromValue(&model)}, {"width", 1000}, {"height", 700}, {"topInset", 40}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    test::runUntil([&] { return !model.isLoadingApps() && !model.isBusy(); });
    loaded.settle();
    EXPECT_EQ(test::itemsNamed(loaded.object.get(), "applicationRow").size(), 1u);
    EXPECT_FALSE(test::findNamed(loaded.object.get(), "footprintCard"));
    model.select(model.rowList()->rows()[0].key);
    loaded.settle();
    QObject* card = test::findNamed(loaded.object.get(), "footprintCard");
    ASSERT_TRUE(card);
    // The header, list and card stand 22 in from the sides, 14 below the toolbar and 16 above the
    // bottom.
    auto* screen = qobject_cast<QQuickItem*>(loaded.object.get());
    const auto* content = qobject_cast<QQuickItem*>(test::findNamed(screen, "applicationsContent"));
    ASSERT_TRUE(content);
    EXPECT_EQ(content->mapRectToItem(screen, content->boundingRect()),
              QRectF(22, 40 + 14, 1000 - 44, 700 - 70));
    const auto* cardItem = qobject_cast<QQuickItem*>(card);
    EXPECT_EQ(cardItem->mapRectToItem(screen, cardItem->boundingRect()).right(), 1000 - 22);
    EXPECT_EQ(test::itemsNamed(card, "factBox").size(), 3u);
    EXPECT_TRUE(qobject_cast<QQuickItem*>(test::findNamed(card, "sizesAfterScan"))->isVisible());

    // A search that matches nothing: the headline carries it; the selection hidden: no card.
    model.setSearch(" zzz");
    loaded.settle();
    EXPECT_EQ(test::findNamed(loaded.object.get(), "emptyHeadline")->property("text").toString(),
              "No apps match “ zzz”");
    EXPECT_FALSE(test::findNamed(loaded.object.get(), "cardSlot")->property("item").value<QObject*>());
    model.setSearch("");
    loaded.settle();
    EXPECT_TRUE(test::findNamed(loaded.object.get(), "footprintCard"));
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// In the smallest window, 1280 by 800 (the screen beside the rail, under the toolbar), a long name
// beside the uninstall control and its chip reads whole; the facts keep their one row, each whole
// on hover; the list's row cuts the name but shows it whole on hover.
TEST(ApplicationsScreen, AtTheSmallestWindowALongNameReadsWhole) {
    Fixture f;
    InstalledApp app{.path = f.tree.text("usr/share/applications/obconf.desktop", "").string(),
                     .name = "Openbox Configuration Manager",
                     .version = "1:2.38.1-5+deb12u3",
                     .bundleID = "obconf",
                     .source = InstalledApp::Source::applications};
    app.kind = AppSourceKind::package;
    ApplicationsModel::Dependencies deps = f.deps();
    deps.discover = [app] { return std::vector<InstalledApp>{app}; };
    deps.programPlaces = [](const std::vector<InstalledApp>& apps) {
        std::map<std::string, ProgramPlace> places;
        for (const InstalledApp& listed : apps)
            places[listed.path] = {.program = "/usr/bin/obconf", .package = {}};
        return places;
    };
    f.running = {"obconf"};
    deps.packageMarkers = [](const std::set<std::string>&, const std::vector<InstalledApp>&) {
        return std::set<std::string>{"obconf"};
    };
    ApplicationsModel model(*f.session, &f.review, std::move(deps));
    model.setRunning(true);
    f.scan();
    test::runUntil([&] { return model.hasCurrentFootprints() && !model.isBusy(); });
    auto loaded = test::loadQml(
        QUrl("qrc:/Kelvarin/Applications/ApplicationsScreen.qml"),
        {{"model", QVariant::fromValue(&model)}, {"width", 1280 - 88}, {"height", 800}, {"topInset", 62}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    model.setSelection(app.path);
    loaded.settle();
    QObject* card = test::findNamed(loaded.object.get(), "footprintCard");
    ASSERT_TRUE(card);
    const auto rectOf = [&](QObject* object) {
        auto* item = qobject_cast<QQuickItem*>(object);
        return item ? item->mapRectToScene(item->boundingRect()) : QRectF();
    };
    auto* name = qobject_cast<QQuickItem*>(test::findNamed(card, "cardName"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->property("text").toString(), "Openbox Configuration Manager");
    EXPECT_FALSE(name->property("truncated").toBool());
    // It runs: its capsule shows once, beside the name or on the developer's line.
    EXPECT_EQ(test::itemsWhere(card,
                               [](QQuickItem* item) {
                                   return item->objectName().startsWith("runningBadge") && item->isVisible();
                               })
                  .size(),
              1u);
    for (const char* control : {"showInFolderChip", "uninstallButton", "runningBadge", "runningBadgeBelow"}) {
        QObject* shown = test::findNamed(card, control);
        if (std::string_view(control).starts_with("running") &&
            !(shown && qobject_cast<QQuickItem*>(shown)->isVisible()))
            continue;
        ASSERT_TRUE(shown) << control;
        EXPECT_TRUE(qobject_cast<QQuickItem*>(shown)->isVisible()) << control;
        EXPECT_FALSE(rectOf(name).intersects(rectOf(shown))) << control;
        EXPECT_TRUE(rectOf(card).contains(rectOf(shown))) << control;
    }
    // The facts keep one row; a value cut there shows whole on hover.
    const auto values = test::itemsNamed(card, "factValue");
    const auto factTips = test::itemsNamed(card, "factTip");
    ASSERT_EQ(values.size(), 3u);
    ASSERT_EQ(factTips.size(), 3u);
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i]->property("text").toString().toStdString());
        EXPECT_EQ(rectOf(values[i]).top(), rectOf(values[0]).top());
        EXPECT_EQ(factTips[i]->property("text"), values[i]->property("text"));
    }

    // The list's row is narrower: its name is cut there, and whole on hover.
    const auto rows = test::itemsNamed(loaded.object.get(), "applicationRow");
    ASSERT_EQ(rows.size(), 1u);
    auto* rowName = qobject_cast<QQuickItem*>(test::findNamed(rows[0], "rowName"));
    ASSERT_TRUE(rowName);
    const auto tips = test::itemsWhere(
        rowName, [](QQuickItem* item) { return item->metaObject()->indexOfProperty("hovered") >= 0; });
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0]->property("text").toString(),
              rowName->property("truncated").toBool() ? QString("Openbox Configuration Manager") : QString());
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// The list makes delegates for the rows it shows, not for every app.
TEST(ApplicationsScreen, TwoThousandAppsMakeOnlyTheVisibleRows) {
    Fixture f;
    ApplicationsModel::Dependencies deps = f.deps();
    deps.discover = [&f] {
        std::vector<InstalledApp> apps;
        for (int a = 0; a < 2000; ++a)
            apps.push_back(f.app(f.home + "/Applications/App" + std::to_string(a) + ".AppImage",
                                 "App " + std::to_string(a)));
        return apps;
    };
    ApplicationsModel model(*f.session, &f.review, std::move(deps));
    auto loaded = test::loadQml(QUrl("qrc:/Kelvarin/Applications/ApplicationsScreen.qml"),
                                {{"model", QVariant::fromValue(&model)}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    test::runUntil([&] { return !model.isLoadingApps() && !model.isBusy(); });
    loaded.settle();
    ASSERT_EQ(model.rowCount(), 2000);
    const auto made = test::itemsNamed(loaded.object.get(), "applicationRow").size();
    EXPECT_GT(made, 0u);
    EXPECT_LT(made, 100u);
}

// The uninstall control of each kind of app, as the card's values say and its QML shows.
TEST(ApplicationsScreen, TheControlSaysHowEachKindIsRemoved) {
    Fixture f;
    Texts::installLinuxWording();
    const auto make = [&f](AppSourceKind kind, InstalledApp::Source source, std::string path,
                           std::string name) {
        InstalledApp app{.path = std::move(path), .name = std::move(name), .source = source};
        app.kind = kind;
        if (kind != AppSourceKind::appImage)
            app.bundleID = "org.example." + app.name;
        if (kind == AppSourceKind::flatpakUser)
            app.ref = "app/org.example." + app.name + "/x86_64/stable";
        return app;
    };
    using K = AppSourceKind;
    using S = InstalledApp::Source;
    const std::vector<InstalledApp> apps{
        make(K::appImage, S::user, f.appImage, "Home"),
        make(K::appImage, S::dropped, f.tree.text("elsewhere/Away.AppImage", appImageBytes()).string(),
             "Away"),
        make(K::flatpakUser, S::user,
             f.tree.folder("home/.local/share/flatpak/app/org.example.Notes/x86_64/stable").string(),
             "Notes"),
        make(K::flatpakSystem, S::applications,
             f.tree.folder("var/lib/flatpak/app/org.example.Editor/x86_64/stable").string(), "Editor"),
        make(K::snap, S::applications, f.tree.folder("snap/chat").string(), "Chat"),
        make(K::package, S::applications, f.tree.text("usr/share/applications/viewer.desktop", "").string(),
             "Viewer"),
        make(K::basePackage, S::system, f.tree.text("usr/share/applications/settings.desktop", "").string(),
             "Settings"),
        make(K::manual, S::applications, f.tree.text("opt/hand/hand.desktop", "").string(), "Hand"),
    };
    ApplicationsModel::Dependencies deps = f.deps();
    deps.discover = [apps] { return apps; };
    // Flatpak lists nothing any more: a planned Flatpak app is gone once asked.
    deps.listedFlatpakRefs = [] { return std::optional(std::set<std::string>{}); };
    deps.bundleSize = [](const InstalledApp&) { return std::optional<std::int64_t>(52'428'800); };
    ApplicationsModel model(*f.session, &f.review, std::move(deps));
    model.setRunning(true);
    test::runUntil([&] { return !model.isLoadingApps() && !model.isBusy(); });

    // Before a scan every app but the system's waits for one.
    model.setSelection(f.appImage);
    EXPECT_EQ(model.card().value("control").toMap().value("step"), "scanFirst");
    f.scan();
    test::runUntil([&] { return model.hasCurrentFootprints() && !model.isBusy(); });

    const QString flatpakHelp =
        "Send the app and its data to Review. Its data moves to the Trash; the app is "
        "removed by Flatpak and can be installed again from its source.";
    const QString partHelp =
        "Send the app and its data to Review. Everything moves to the Trash and can be put back.";
    struct Case {
        const char* name;
        const char* step;
        const char* reason; // the chip's first line; none when the app itself goes
        QString buttonHelp;
    };
    // Where the app itself stays, the help says why instead of promising the Trash.
    const auto stays = [](const char* reason) { return QString(reason) + ". No data of it was found."; };
    const Case cases[] = {
        {"Home", "uninstall", nullptr, partHelp},
        {"Away", "uninstall", "Not in your home folder: remove it by hand",
         stays("Not in your home folder: remove it by hand")},
        {"Notes", "uninstall", nullptr, flatpakHelp},
        {"Editor", "uninstall",
         "Installed for all users: remove it in the software manager (needs an administrator)",
         stays("Installed for all users: remove it in the software manager (needs an administrator)")},
        {"Chat", "uninstall",
         "Installed by snapd: remove it with `snap remove` (needs an administrator); snapd keeps a snapshot "
         "of its "
         "data for 31 days",
         stays("Installed by snapd: remove it with `snap remove` (needs an administrator); snapd keeps a "
               "snapshot "
               "of its data for 31 days")},
        {"Viewer", "uninstall", "Installed by the system's package manager: remove it there",
         stays("Installed by the system's package manager: remove it there")},
        {"Settings", "system", nullptr, partHelp},
        {"Hand", "uninstall", "Installed by hand: KELVARIN cannot tell which files are its own",
         stays("Installed by hand: KELVARIN cannot tell which files are its own")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto app = std::ranges::find(model.apps(), std::string(c.name), &InstalledApp::name);
        ASSERT_NE(app, model.apps().end());
        model.setSelection(app->path);
        const QVariantMap control = model.card().value("control").toMap();
        EXPECT_EQ(control.value("step").toString(), c.step);
        EXPECT_EQ(control.value("chip").toBool(), c.reason != nullptr);
        if (c.reason) {
            EXPECT_EQ(control.value("chipHelp").toString(),
                      QString(c.reason) + "\nIts data can still go to Review.");
        }
        EXPECT_EQ(control.value("buttonHelp").toString(), c.buttonHelp);
        EXPECT_EQ(control.value("systemHelp").toString(),
                  "Part of the system: it cannot be uninstalled here.");

        // What the control shows: "System" alone, or the chip before the button; never a vendor's
        // uninstaller.
        auto loaded = test::loadQml(QUrl("qrc:/Kelvarin/Applications/UninstallControl.qml"),
                                    {{"values", control}, {"model", QVariant::fromValue(&model)}});
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        loaded.settle();
        const auto shown = [&](const char* name) {
            const auto* item = qobject_cast<QQuickItem*>(test::findNamed(loaded.object.get(), name));
            return item != nullptr && item->isVisible();
        };
        EXPECT_EQ(shown("systemChip"), std::string_view(c.step) == "system");
        EXPECT_EQ(shown("showInFolderChip"), c.reason != nullptr);
        EXPECT_EQ(shown("uninstallButton"), std::string_view(c.step) != "system");
        EXPECT_TRUE(test::itemsWhere(loaded.object.get(), [](QQuickItem* item) {
                        return item->property("text").toString().contains("Uninstaller");
                    }).empty());
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    }

    // Uninstalling: a spinner while the plan is built, then "In Review" while its items are there.
    model.setSelection(f.appImage);
    model.uninstallSelected();
    QVariantMap control = model.card().value("control").toMap();
    EXPECT_TRUE(control.value("uninstalling").toBool());
    test::runUntil([&] { return !model.isBusy(); });
    control = model.card().value("control").toMap();
    EXPECT_FALSE(control.value("uninstalling").toBool());
    EXPECT_TRUE(control.value("inReview").toBool());
    auto loaded =
        test::loadQml(QUrl("qrc:/Kelvarin/Applications/UninstallControl.qml"), {{"values", control}});
    ASSERT_TRUE(loaded.object);
    EXPECT_EQ(test::findNamed(loaded.object.get(), "uninstallLabel")->property("text").toString(),
              "In Review");

    // A user Flatpak that Flatpak removed: the outcome counts it, but its group is not "In the
    // Trash", which Recovery could put back.
    const std::string notes =
        std::ranges::find(model.apps(), std::string("Notes"), &InstalledApp::name)->path;
    model.uninstall(notes);
    test::runUntil([&] { return model.uninstalling().empty() && !model.isBusy(); });
    f.review.changed();
    test::runUntil([&] { return !model.isBusy(); });
    ASSERT_TRUE(model.goneTools().contains(notes));
    const QVariantMap card = model.card();
    EXPECT_EQ(card.value("mode"), "outcome");
    for (const QVariant& group : card.value("groups").toList()) {
        if (group.toMap().value("group") == "bundle") {
            EXPECT_NE(group.toMap().value("tag").toMap().value("label"), "In the Trash");
        }
    }
    // Nor does the ring count it in the Trash: Flatpak's removal is a line of its own.
    const QVariantMap outcome = card.value("outcome").toMap();
    EXPECT_EQ(outcome.value("movedText").toString(), AppFormat::bytes(0));
    EXPECT_EQ(outcome.value("fraction").toDouble(), 0.0);
    EXPECT_EQ(outcome.value("removedText").toString(), AppFormat::bytes(52'428'800) + " freed by Flatpak");
    auto shownOutcome =
        test::loadQml(QUrl("qrc:/Kelvarin/Applications/UninstallOutcomeView.qml"), {{"values", outcome}});
    ASSERT_TRUE(shownOutcome.object) << shownOutcome.warningText().toStdString();
    shownOutcome.settle();
    const auto* removedLine =
        qobject_cast<QQuickItem*>(test::findNamed(shownOutcome.object.get(), "removedLine"));
    ASSERT_TRUE(removedLine);
    EXPECT_TRUE(removedLine->isVisible());
    EXPECT_TRUE(shownOutcome.warnings().isEmpty()) << shownOutcome.warningText().toStdString();
}

// A group row opens and closes on a tap when it holds items; a tap on an empty one does nothing.
TEST(ApplicationsScreen, ATapOnAnEmptyGroupDoesNothingAndAnOpenOneEmptiesQuietly) {
    test::testApplication();
    const QVariantMap item{{"key", "61"}, {"path", "~/.cache/tool"}, {"sizeText", "4 KB"}, {"evidence", "x"}};
    const QVariantList groups{
        QVariantMap{{"group", "caches"},
                    {"title", "Caches"},
                    {"color", "category:system"},
                    {"detail", "1 item"},
                    {"sizeText", "4 KB"},
                    {"bytes", 4096},
                    {"hasItems", true},
                    {"items", QVariantList{item}}},
        QVariantMap{{"group", "launchAgents"},
                    {"title", "Autostart"},
                    {"color", "neutral:9"},
                    {"detail", "0 items"},
                    {"sizeText", "—"},
                    {"bytes", 0},
                    {"hasItems", false},
                    {"items", QVariantList{}}},
    };
    const QVariantMap values{{"key", "61"},
                             {"name", "Tool"},
                             {"developer", "Unknown developer"},
                             {"totalText", "4 KB"},
                             {"facts", QVariantList{}},
                             {"hasFootprint", true},
                             {"groups", groups},
                             {"legend", QVariantList{}},
                             {"mode", "bar"},
                             {"segments", QVariantList{}}};
    auto loaded =
        test::loadQml(QUrl("qrc:/Kelvarin/Applications/AppFootprintCard.qml"), {{"values", values}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.window->resize(700, 600);
    loaded.object->setProperty("width", 700);
    loaded.object->setProperty("height", 600);
    loaded.settle();
    const auto tap = [&](const char* header) {
        auto* item = qobject_cast<QQuickItem*>(test::findNamed(loaded.object.get(), header));
        ASSERT_TRUE(item);
        QTest::mouseClick(loaded.window.get(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        loaded.settle();
    };
    const auto open = [&] { return loaded.object->property("open").toMap().keys(); };
    tap("groupHeader_launchAgents");
    EXPECT_TRUE(open().isEmpty());
    tap("groupHeader_caches");
    EXPECT_EQ(open(), QStringList{"caches"});
    tap("groupHeader_caches");
    EXPECT_TRUE(open().isEmpty());

    // An open group whose items go when the card's values change (the scan after a clean) takes
    // its lines down without a word.
    tap("groupHeader_caches");
    QVariantMap emptied = values;
    QVariantMap caches = groups[0].toMap();
    caches["items"] = QVariantList{};
    emptied["groups"] = QVariantList{caches, groups[1]};
    loaded.object->setProperty("values", emptied);
    loaded.settle();
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// A package app's own file stays with its package: the card says so in words, its "Where" is the
// program rather than the menu entry's folder, and an Uninstall that finds nothing to send opens no
// empty tray but says why beside the card; a second Uninstall of what Review already holds says so.
TEST(ApplicationsModel, APackageAppSaysHowItGoesAndAnEmptyUninstallSaysWhy) {
    Fixture f;
    Texts::installLinuxWording();
    const auto packaged = [&](const std::string& name) {
        InstalledApp app{
            .path = f.tree.text("home/share/applications/" + name + ".desktop", "[Desktop Entry]\n").string(),
            .name = name,
            .bundleID = name,
            .source = InstalledApp::Source::applications};
        app.kind = AppSourceKind::package;
        app.execName = name;
        return app;
    };
    const std::vector<InstalledApp> apps{packaged("geany"), packaged("viewer"), f.app(f.appImage, "Tool")};
    ApplicationsModel::Dependencies deps = f.deps();
    deps.discover = [apps] { return apps; };
    deps.programPlaces = [](const std::vector<InstalledApp>& listed) {
        std::map<std::string, ProgramPlace> places;
        for (const InstalledApp& app : listed) {
            if (app.name == "geany")
                places[app.path] = {.program = "/usr/bin/geany", .package = {}};
            if (app.name == "viewer")
                places[app.path] = {.program = {}, .package = "viewer-gtk"};
        }
        return places;
    };
    ApplicationsModel model(*f.session, &f.review, std::move(deps));
    model.setRunning(true);
    f.scan();
    test::runUntil([&] { return model.hasCurrentFootprints() && !model.isBusy(); });
    const auto where = [&] {
        for (const QVariant& fact : model.card().value("facts").toList())
            if (fact.toMap().value("title") == "Where")
                return fact.toMap().value("value").toString();
        return QString();
    };
    model.setSelection(apps[1].path);
    EXPECT_EQ(where(), "Package viewer-gtk");
    model.setSelection(apps[0].path);
    EXPECT_EQ(where(), "/usr/bin/geany");
    EXPECT_EQ(model.card().value("control").toMap().value("note").toString(),
              "Installed by the system's package manager: remove it there. No data of it was found.");
    // The button's help says the same: nothing of the app moves to the Trash.
    EXPECT_EQ(model.card().value("control").toMap().value("buttonHelp").toString(),
              "Installed by the system's package manager: remove it there. No data of it was found.");

    model.uninstall(apps[0].path);
    test::runUntil([&] { return model.uninstalling().empty() && !model.isBusy(); });
    EXPECT_EQ(f.review.opened, 0);
    EXPECT_TRUE(f.review.items.empty());
    EXPECT_EQ(model.message(),
              "Nothing of geany was added to Review. Installed by the system's package manager: "
              "remove it there.");

    // Beside the card, until dismissed.
    auto loaded = test::loadQml(QUrl("qrc:/Kelvarin/Applications/ApplicationsScreen.qml"),
                                {{"model", QVariant::fromValue(&model)}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();
    QObject* card = test::findNamed(loaded.object.get(), "footprintCard");
    ASSERT_TRUE(card);
    const auto visible = [&](const char* name) {
        const auto* item = qobject_cast<QQuickItem*>(test::findNamed(card, name));
        return item != nullptr && item->isVisible();
    };
    EXPECT_TRUE(visible("controlNote"));
    EXPECT_TRUE(visible("uninstallMessage"));
    EXPECT_EQ(test::findNamed(card, "uninstallMessageText")->property("text").toString(), model.message());
    model.dismissMessage();
    loaded.settle();
    EXPECT_FALSE(visible("uninstallMessage"));
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();

    // Everything the AppImage offers is in Review already: the tray shows it, and the card says so.
    model.uninstall(f.appImage);
    test::runUntil([&] { return model.uninstalling().empty() && !model.isBusy(); });
    ASSERT_EQ(f.review.opened, 1);
    EXPECT_TRUE(model.message().isEmpty());
    model.uninstall(f.appImage);
    test::runUntil([&] { return model.uninstalling().empty() && !model.isBusy(); });
    EXPECT_EQ(f.review.opened, 2);
    EXPECT_EQ(model.message(), "Nothing of Tool was added to Review. Already in Review.");
    // Another app chosen: the message was about the one before.
    model.setSelection(apps[0].path);
    EXPECT_TRUE(model.message().isEmpty());
}

// Once Flatpak removed an app, the header counts what is installed, as the chips do; its card shows
// what is left of it and offers no second uninstall, which would find nothing to send.
TEST(ApplicationsModel, AnAppItsToolRemovedIsNoLongerCountedOrOffered) {
    Fixture f;
    const std::string notes =
        f.tree.folder("home/.local/share/flatpak/app/org.example.Notes/x86_64/stable").string();
    f.tree.file("home/.local/share/flatpak/app/org.example.Notes/x86_64/stable/files/bin", 4096);
    f.tree.file("home/.var/app/org.example.Notes/config/notes.db", 8192);
    InstalledApp app{.path = notes,
                     .name = "Notes",
                     .bundleID = "org.example.Notes",
                     .source = InstalledApp::Source::user};
    app.kind = AppSourceKind::flatpakUser;
    app.ref = "app/org.example.Notes/x86_64/stable";
    ApplicationsModel::Dependencies deps = f.deps();
    deps.discover = [&f, app] { return std::vector<InstalledApp>{f.app(f.appImage, "Tool"), app}; };
    deps.listedFlatpakRefs = [] { return std::optional(std::set<std::string>{}); };
    ApplicationsModel model(*f.session, &f.review, std::move(deps));
    model.setRunning(true);
    f.scan();
    test::runUntil([&] { return model.hasCurrentFootprints() && !model.isBusy(); });
    EXPECT_EQ(model.summary().value("line").toString(), Texts::counted("%lld apps and their data", 2));

    model.uninstall(notes);
    test::runUntil([&] { return model.uninstalling().empty() && !model.isBusy(); });
    const std::size_t proposed = f.review.items.size();
    // The clean: the data went to the Trash, and Flatpak no longer lists the app.
    f.review.items.clear();
    f.review.moved = {f.home + "/.var/app/org.example.Notes"};
    f.review.changed();
    test::runUntil([&] { return !model.isBusy(); });
    ASSERT_TRUE(model.goneTools().contains(notes));

    EXPECT_EQ(model.count(ApplicationsFilter::all), 1);
    EXPECT_EQ(model.rows().size(), 2u); // still selected, for its outcome
    EXPECT_EQ(model.summary().value("line").toString(), Texts::counted("%lld apps and their data", 1));
    const QVariantMap card = model.card();
    EXPECT_EQ(card.value("mode"), "outcome");
    EXPECT_TRUE(card.value("control").toMap().value("gone").toBool());
    EXPECT_EQ(card.value("totalText").toString(), AppFormat::bytes(0));

    const int opened = f.review.opened;
    model.uninstall(notes);
    test::runUntil([&] { return model.uninstalling().empty() && !model.isBusy(); });
    EXPECT_EQ(f.review.opened, opened);
    EXPECT_TRUE(f.review.items.empty());
    EXPECT_GT(proposed, 0u);

    auto control = test::loadQml(QUrl("qrc:/Kelvarin/Applications/UninstallControl.qml"),
                                 {{"values", card.value("control")}});
    ASSERT_TRUE(control.object) << control.warningText().toStdString();
    EXPECT_FALSE(test::findNamed(control.object.get(), "uninstallButton")->property("enabled").toBool());
}

// The card's words follow what its data is: a sandboxed app's home reads "Sandbox data"; a sure
// match says what it was found by, not an ID an AppImage does not have; an AppImage that stays says
// so wherever the card speaks of it, and keeps the menu entry made for it.
TEST(ApplicationsModel, CardTextsFollowTheData) {
    Fixture f;
    Texts::installLinuxWording();
    f.tree.file("home/.var/app/org.example.Notes/config/notes.db", 8192);
    InstalledApp notes{
        .path = f.tree.folder("home/.local/share/flatpak/app/org.example.Notes/x86_64/stable").string(),
        .name = "Notes",
        .bundleID = "org.example.Notes",
        .source = InstalledApp::Source::user};
    notes.kind = AppSourceKind::flatpakSystem;
    // On another disk, with the menu entry an integrator made for it in the home.
    InstalledApp away =
        f.app(f.tree.text("disk/Applications/Away.AppImage", appImageBytes()).string(), "Away");
    away.source = InstalledApp::Source::dropped;
    away.execName = "away";
    away.integrationID = AppCatalog::integrationID(away.path);
    const std::string entry =
        f.tree
            .file("home/.local/share/applications/appimagekit_" + *away.integrationID + "-Away.desktop", 4096)
            .string();
    ApplicationsModel::Dependencies deps = f.deps();
    deps.discover = [&f, notes, away] {
        return std::vector<InstalledApp>{f.app(f.appImage, "Tool"), notes, away};
    };
    ApplicationsModel model(*f.session, &f.review, std::move(deps));
    model.setRunning(true);
    f.scan();
    test::runUntil([&] { return model.hasCurrentFootprints() && !model.isBusy(); });

    const auto group = [&](const char* name) {
        for (const QVariant& g : model.card().value("groups").toList())
            if (g.toMap().value("group") == name)
                return g.toMap();
        return QVariantMap();
    };
    model.setSelection(notes.path);
    EXPECT_EQ(group("containers").value("title").toString(), "Sandbox data");

    model.setSelection(f.appImage);
    const QVariantMap bundle = group("bundle");
    EXPECT_EQ(bundle.value("tag").toMap().value("label").toString(), "High");
    EXPECT_EQ(bundle.value("tag").toMap().value("help").toString(),
              "The app itself, one file. It moves to the Trash and can be put back from Recovery.");
    for (const QVariant& kind : model.card().value("legend").toList())
        EXPECT_FALSE(kind.toMap().value("help").toString().contains("app's ID"));

    model.setSelection(away.path);
    const QString stays = "The app itself, one file. It stays where it is: remove it by hand.";
    EXPECT_EQ(group("bundle").value("items").toList().value(0).toMap().value("evidence").toString(), stays);
    QStringList legend;
    for (const QVariant& kind : model.card().value("legend").toList())
        legend.push_back(kind.toMap().value("help").toString());
    EXPECT_TRUE(legend.join(u' ').contains(stays)) << legend.join(u'|').toStdString();
    EXPECT_FALSE(legend.join(u' ').contains("moves to the Trash")) << legend.join(u'|').toStdString();
    // Nothing goes: the entry stays with the app, and the card offers no data.
    const QVariantMap card = model.card();
    ASSERT_EQ(card.value("mode"), "preview");
    EXPECT_EQ(card.value("goesText").toString(), AppFormat::bytes(0));
    EXPECT_EQ(card.value("control").toMap().value("note").toString().toStdString(),
              "Not in your home folder: remove it by hand. No data of it was found.");
    model.uninstall(away.path);
    test::runUntil([&] { return model.uninstalling().empty() && !model.isBusy(); });
    EXPECT_TRUE(
        std::ranges::none_of(f.review.items, [&](const ReviewItem& item) { return item.path() == entry; }));
    EXPECT_TRUE(model.message().contains("Kept with the app, which stays")) << model.message().toStdString();
}

// A program installed by hand in the home, with its menu entry and its settings: the card names the
// program beside its size, promises its data to Review, and Uninstall sends that data there, not
// selected, leaving the program and its menu entry where they are.
TEST(ApplicationsModel, AHandInstalledAppsDataGoesToReviewAndItsRowNamesTheProgram) {
    Fixture f;
    Texts::installLinuxWording();
    const std::string program = f.tree.file("home/Applications/NotesApp/notesapp", 745 * 1024).string();
    std::filesystem::permissions(program, std::filesystem::perms(0755));
    const std::string entry =
        f.tree
            .text("home/.local/share/applications/notesapp.desktop",
                  "[Desktop Entry]\nType=Application\nName=Notes App\nExec=" + program + " %U\n")
            .string();
    const std::string settings = f.tree.folder("home/.config/notesapp").string();
    f.tree.file("home/.config/notesapp/notes.db", 8192);
    // dpkg is there and owns none of it: the program counts as installed by hand.
    f.tree.text("var/lib/dpkg/status", "");
    AppCatalog catalog;
    catalog.places.home = FileSystemEnvironment::realPath(f.home).value();
    catalog.places.namedHome = f.home;
    catalog.places.dataHome = f.home + "/.local/share";
    catalog.places.dpkgAdmin = f.tree.path("var/lib/dpkg").string();
    catalog.places.snapDesktop = f.tree.path("var/lib/snapd/desktop").string();
    catalog.flatpak = [] { return std::optional<AppCatalog::FlatpakAnswer>(); };
    catalog.snaps = [] { return std::optional<std::vector<SnapRow>>(); };
    catalog.usage = [] { return AppUsage{}; };
    ApplicationsModel::Dependencies deps = f.deps();
    deps.discover = [catalog] { return catalog.discover(); };
    std::vector<std::string> revealed;
    deps.reveal = [&revealed](const std::vector<std::string>& paths) { revealed = paths; };
    ApplicationsModel model(*f.session, &f.review, std::move(deps));
    model.setRunning(true);
    f.scan();
    test::runUntil([&] { return model.hasCurrentFootprints() && !model.isBusy(); });
    ASSERT_EQ(model.apps().size(), 1u);
    const InstalledApp& app = model.apps().front();
    ASSERT_EQ(app.kind, AppSourceKind::manual);
    ASSERT_EQ(app.path, entry);
    model.setSelection(app.path);

    const QString kept = "Installed by hand: KELVARIN cannot tell which files are its own";
    const QVariantMap control = model.card().value("control").toMap();
    EXPECT_EQ(control.value("note").toString(), kept + ". Its data can still go to Review.");

    // "The App" is the program: its name beside its size, and the line under it is the program too.
    struct stat facts {};
    ASSERT_EQ(::stat(program.c_str(), &facts), 0);
    const std::int64_t programBytes = std::int64_t(facts.st_blocks) * 512;
    QVariantMap bundle;
    for (const QVariant& group : model.card().value("groups").toList())
        if (group.toMap().value("group") == "bundle")
            bundle = group.toMap();
    EXPECT_EQ(bundle.value("title").toString(), "The App");
    EXPECT_EQ(bundle.value("detail").toString(), "notesapp");
    EXPECT_EQ(bundle.value("sizeText").toString(), AppFormat::bytes(programBytes));
    const QVariantMap line = bundle.value("items").toList().value(0).toMap();
    EXPECT_TRUE(line.value("path").toString().endsWith("/Applications/NotesApp/notesapp"))
        << line.value("path").toString().toStdString();
    EXPECT_EQ(line.value("evidence").toString(),
              "The program itself. It stays where it is: remove it by hand.");
    // "Show in Folder" shows the program, for the user to remove it by hand.
    model.revealSelected();
    EXPECT_EQ(revealed, std::vector<std::string>{*app.program});

    // Uninstall sends the settings, which match the program's name only, for the user to choose.
    model.uninstall(app.path);
    test::runUntil([&] { return model.uninstalling().empty() && !model.isBusy(); });
    EXPECT_TRUE(model.message().isEmpty()) << model.message().toStdString();
    EXPECT_EQ(f.review.opened, 1);
    ASSERT_EQ(f.review.items.size(), 1u);
    const ReviewItem& offered = f.review.items.front();
    EXPECT_EQ(offered.path(), settings);
    EXPECT_FALSE(offered.isSelected);
    EXPECT_EQ(offered.action, RuleAction::moveToTrash);
    ASSERT_TRUE(offered.owner);
    EXPECT_EQ(offered.owner->name, "Notes App");
    EXPECT_TRUE(model.card().value("control").toMap().value("inReview").toBool());
    const std::optional<std::int64_t> offeredBytes = offered.allocatedSize;
    ASSERT_TRUE(offeredBytes);

    // Once the settings went to the Trash, the outcome says why the program stayed.
    f.review.items.clear();
    f.review.moved = {settings};
    f.review.changed();
    test::runUntil([&] { return !model.isBusy(); });
    const QVariantMap card = model.card();
    ASSERT_EQ(card.value("mode"), "outcome");
    const QVariantList rows = card.value("outcome").toMap().value("rows").toList();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toMap().value("title").toString(), "The App");
    EXPECT_EQ(rows[0].toMap().value("reason").toString(), kept);
    EXPECT_EQ(card.value("outcome").toMap().value("movedText").toString(), AppFormat::bytes(*offeredBytes));
}

// The program of a desktop entry is looked up on the search path; an entry whose program is not
// there is named by its package, and one of neither is left out. A program installed by hand is
// named where its entry starts it, on the search path or not.
TEST(ProgramPlaces, TheProgramOnTheSearchPathElseThePackage) {
    TempTree tree;
    const std::string bin = tree.folder("bin").string();
    tree.text("bin/geany", "#!/bin/sh\n");
    ASSERT_EQ(::chmod(tree.path("bin/geany").c_str(), 0755), 0);
    tree.text("bin/notes", "not runnable"); // no execute bit
    tree.folder("bin/folder");
    const std::string admin = tree.folder("dpkg").string();
    tree.text("dpkg/status",
              "Package: notes\nStatus: install ok installed\nPriority: optional\nVersion: 1\n\n");
    tree.text("dpkg/info/notes.list", "/usr/share/applications/notes.desktop\n");
    const auto entry = [](std::string path, std::string exec, AppSourceKind kind) {
        InstalledApp app{.path = std::move(path), .name = exec};
        app.kind = kind;
        app.execName = exec;
        return app;
    };
    const std::string handMade = tree.text("home/.local/opt/notes/notes", "#!/bin/sh\n").string();
    InstalledApp byHand =
        entry("/home/u/.local/share/applications/notes.desktop", "notes", AppSourceKind::manual);
    byHand.program = handMade;
    InstalledApp geanyByHand =
        entry("/home/u/.local/share/applications/geany.desktop", "geany", AppSourceKind::manual);
    geanyByHand.program = tree.text("opt/geany/geany", "#!/bin/sh\n").string();
    const std::vector<InstalledApp> apps{
        entry("/usr/share/applications/geany.desktop", "geany", AppSourceKind::package),
        entry("/usr/share/applications/notes.desktop", "notes", AppSourceKind::package),
        entry("/usr/share/applications/folder.desktop", "folder", AppSourceKind::manual),
        entry("/home/u/Tool.AppImage", "geany", AppSourceKind::appImage),
        byHand,
        geanyByHand,
    };
    const auto places = programPlaces(apps, "relative:" + bin + "/:/none", admin);
    const std::map<std::string, ProgramPlace> expected{
        {apps[0].path, {.program = bin + "/geany", .package = {}}},
        {apps[1].path, {.program = {}, .package = "notes"}},
        {byHand.path, {.program = handMade, .package = {}}},
        {geanyByHand.path, {.program = *geanyByHand.program, .package = {}}},
    };
    EXPECT_EQ(places, expected);
}

} // namespace
} // namespace kelvarin
