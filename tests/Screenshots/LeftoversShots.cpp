/*
 * Registers the screenshot cases of the Leftovers view during static initialisation. `shot` stores
 * a QML string and a callback; nothing is built until `prepare` runs the callback, which gets a
 * model from `modelIn` and passes it to the QML root as `value`. `modelIn` drives a scan session
 * over a temporary tree to the wanted stage, then shows a hand-made report, so the rows come from
 * the report and not from the scan. The fixtures stay in a static list, because the window goes on
 * using the model after the callback returns.
 */
#include "Features/Leftovers/LeftoversModel.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Screenshots/ScreenshotCase.h"
#include "tests/Support/TempTree.h"

#include <QVariant>

#include <condition_variable>
#include <mutex>

namespace leftoversShots {

using namespace kelvarin;
using K = LeftoverDoubt::Kind;
using Filter = LeftoversModel::Filter;

// How far `modelIn` drives the session before it returns: not started, held in the scanning phase,
// or settled.
enum class Stage { idle, scanning, done };

// The tray as the section sees it: a fixed list of items and moved paths.
class ShotReview final : public LeftoversReview {
public:
    // Returns a reference to the member, so the review has to outlive its readers; the fixture
    // sees to that.
    const std::set<std::string>& movedPaths() const override { return moved; }
    std::unordered_set<std::string> itemPaths() const override { return items; }
    void add(const std::vector<ReviewItem>&, const std::vector<CleanupRule>&) override {}
    // The callback is dropped, so a later change to `items` notifies nobody. The cases therefore
    // fill `items` before the model is handed to the view.
    void watch(QObject*, std::function<void()>) override {}
    std::set<std::string> moved;
    std::unordered_set<std::string> items;
};

// Member order matters: the model is built on the session and a pointer to the review, and members
// are destroyed in reverse, so the model goes first and the tree last.
struct LeftoversFixture {
    test::TempTree tree;
    ShotReview review;
    std::unique_ptr<ScanSession> session;
    std::unique_ptr<LeftoversModel> model;
};

// Counts back from the real clock, so an item that is 3 days old stays 3 days old whenever the
// shots are taken. The cast drops the fraction of a second that `sys_seconds` can't hold.
std::chrono::sys_seconds daysAgo(int days) {
    return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now()) -
           std::chrono::days(days);
}

// An empty `bytes` means the size is unknown, which is different from zero.
FootprintItem folder(const std::string& id, std::optional<std::int64_t> bytes, int days = 60) {
    return FootprintItem{.path = "/home/ada/.var/app/" + id,
                         .group = AppDataGroup::containers,
                         .bytes = bytes,
                         .ruleID = "footprint.linux.flatpak-data",
                         .confidence = Confidence::high,
                         .risk = Risk::review,
                         .evidence = "A Flatpak app keeps its data in a folder named after its ID.",
                         .modified = daysAgo(days)};
}

// An app without a doubt counts as gone; one with a doubt is kept, and the doubt is the reason. It
// gets a single item, whose folder is named after `id`.
LeftoverApp app(const std::string& id, std::optional<LeftoverDoubt> doubt, std::optional<std::int64_t> bytes,
                int days = 60) {
    LeftoverApp made;
    made.identifier = id;
    made.doubt = std::move(doubt);
    made.items = {folder(id, bytes, days)};
    return made;
}

// Gone apps, kept apps with each kind of reason, and an unidentified folder.
LeftoverReport fullReport() {
    // Not const, because the related app is filled in afterwards. `io.github.alice` is the part
    // that Sketch and the installed Paint have in common.
    auto related =
        app("io.github.alice.Sketch", LeftoverDoubt::of(K::sameDeveloper, "io.github.alice"), 48'000'000);
    related.relatedApp = "/var/lib/flatpak/app/io.github.alice.Paint/x86_64/stable";
    auto unknown = app("org.example.Lost", {}, std::nullopt);
    // Gives four gone apps, four kept ones and one unidentified folder, so each filter has rows.
    // GIMP's folder is 3 days old to agree with its doubt.
    return LeftoverReport(
        {app("com.valvesoftware.Steam", {}, 2'400'000'000, 90), app("org.gnome.Builder", {}, 310'000'000, 45),
         app("org.videolan.VLC", {}, 12'400'000, 200), unknown,
         app("org.mozilla.Thunderbird", LeftoverDoubt::of(K::spotlightUnavailable), 920'000'000),
         app("org.gimp.GIMP", LeftoverDoubt::of(K::recentlyChanged), 85'000'000, 3), related,
         app("org.kde.Krita", LeftoverDoubt::of(K::otherDisk, "Fedora Linux 40 (tower)"), 640'000'000)},
        {FootprintItem{.path = "/home/ada/.var/app/notes-backup",
                       .group = AppDataGroup::containers,
                       .bytes = 5'200'000,
                       .confidence = Confidence::medium}},
        {});
}

// A gone app whose items show every status a row can have: in Review, safe to clean, check first,
// not offered (autostart entries never are) and of unknown size.
LeftoverReport itemsReport() {
    const std::string base = "/home/ada/.var/app/org.gnome.Builder";
    // Starts from `folder` to keep its rule, evidence and date, then replaces what differs. `name`
    // brings its own slash: `/cache` becomes `/home/ada/.var/app/org.gnome.Builder/cache`.
    const auto item = [&](const std::string& name, AppDataGroup group, std::optional<std::int64_t> bytes,
                          Risk risk) {
        FootprintItem made = folder("org.gnome.Builder", bytes);
        made.path = base + name;
        made.group = group;
        made.risk = risk;
        return made;
    };
    // The size given here is never seen, since the item list is replaced by the next statement.
    LeftoverApp builder = app("org.gnome.Builder", {}, std::nullopt);
    builder.items = {
        item("/cache", AppDataGroup::caches, 1'800'000'000, Risk::low),
        item("/data", AppDataGroup::containers, 310'000'000, Risk::review),
        item("/config", AppDataGroup::preferences, 48'000, Risk::low),
        item("/config/autostart", AppDataGroup::launchAgents, 2'000, Risk::review),
        item("/data/projects-index", AppDataGroup::applicationSupport, std::nullopt, Risk::review)};
    return LeftoverReport({builder, app("org.videolan.VLC", {}, 12'400'000, 200)}, {}, {});
}

// Without a report, `Stage::done` leaves a settled session and a model that has been shown none,
// which is what the checking gate needs.
LeftoversModel& modelIn(Stage state, std::optional<LeftoverReport> report = std::nullopt) {
    // Holds pointers, so growth of the vector moves no fixture and the references handed out
    // earlier stay valid.
    static std::vector<std::unique_ptr<LeftoversFixture>> kept;
    auto fixture = std::make_unique<LeftoversFixture>();
    const std::string root = fixture->tree.root().string();
    const RuleSet rules = RuleSet::builtIn(root, std::nullopt);
    auto deps = ScanSession::Dependencies::production(root, rules);
    deps.quick.reset();
    // Has to happen before `deps` is moved into the session below.
    if (state == Stage::scanning) {
        test::scanCountedUntilStopped(deps);
    }
    fixture->session =
        std::make_unique<ScanSession>(root, rules, InactivityPolicy{}, IgnoredFolders{}, std::move(deps));
    fixture->model =
        std::make_unique<LeftoversModel>(*fixture->session, &fixture->review, LeftoversModel::Dependencies{});
    ScanSession& session = *fixture->session;
    // The two waits differ: a scan held in progress is awaited by its phase, a finished one by the
    // session settling.
    if (state != Stage::idle) {
        session.startFullScan();
        if (state == Stage::scanning)
            test::runUntil([&] { return session.phase() == ScanSession::Phase::scanning; });
        else
            test::runUntil([&] { return test::settled(session); });
    }
    // Shown after the wait, so the scan is already over when the hand-made report goes in.
    if (report)
        fixture->model->showReport(std::move(report));
    // Taken before the move, which leaves `fixture` null; the model itself stays where it is on
    // the heap.
    LeftoversModel& model = *fixture->model;
    kept.push_back(std::move(fixture));
    return model;
}

#define LEFTOVERS_HOSTED(view) KELVARIN_DARK_HOSTED("Leftovers", view)

constexpr const char* screen =
    LEFTOVERS_HOSTED("LeftoversScreen { anchors.fill: parent; model: host.value }");
// The gates alone: the screen would follow the scan and put a report in their place.
constexpr const char* gate = LEFTOVERS_HOSTED("LeftoversSection { id: s; model: host.value }\n"
                                              "LeftoversGate { anchors.fill: parent; section: s }");
constexpr const char* lockedGate =
    LEFTOVERS_HOSTED("LeftoversSection { id: s; model: host.value }\n"
                     "LeftoversLockedGate { anchors.fill: parent; section: s }");

// The property name has to match the `host.value` that the QML strings read. Only a pointer is
// passed; the fixture keeps ownership.
void hand(QObject* root, LeftoversModel& model) {
    root->setProperty("value", QVariant::fromValue(&model));
}

void shot(const char* name, std::function<LeftoversModel&()> make, const char* qml = screen) {
    shots::ScreenshotRegistry::add(
        {.view = "Leftovers", .name = name, .qml = qml, .prepare = [make](QObject* root) {
             hand(root, make());
         }});
}

// The callers give identifiers in lower case, such as `org.gnome.builder` for the report's
// `org.gnome.Builder`.
LeftoversModel& ready(Filter filter, std::optional<std::string> selection = std::nullopt) {
    LeftoversModel& model = modelIn(Stage::done, fullReport());
    model.setFilter(filter);
    model.setSelection(std::move(selection));
    return model;
}

// Exists only for its initialiser, which does the registering; the value is never read.
[[maybe_unused]] const bool registered = [] {
    shot(
        "gate-idle", [] -> LeftoversModel& { return modelIn(Stage::idle); }, gate);
    shot(
        "gate-scanning", [] -> LeftoversModel& { return modelIn(Stage::scanning); }, gate);
    shot(
        "gate-checking", [] -> LeftoversModel& { return modelIn(Stage::done); }, gate);
    shot(
        "locked", [] -> LeftoversModel& { return modelIn(Stage::idle); }, lockedGate);
    // An empty report is still a report: the optional holds a value, so `showReport` is called,
    // unlike in `gate-checking`.
    shot("empty", [] -> LeftoversModel& { return modelIn(Stage::done, LeftoverReport{}); });
    shot("empty-unreadable", [] -> LeftoversModel& {
        return modelIn(Stage::done, LeftoverReport({}, {}, {"/home/ada/.var/app"}));
    });
    // Puts three row states in one picture: Builder selected, VLC already in Review and Steam
    // checked.
    shot("shelf-gone", [] -> LeftoversModel& {
        LeftoversModel& model = ready(Filter::gone, "org.gnome.builder");
        auto* review = static_cast<ShotReview*>(model.review());
        review->items = {"/home/ada/.var/app/org.videolan.VLC"};
        model.setChecked({"com.valvesoftware.steam"});
        return model;
    });
    shot("shelf-all", [] -> LeftoversModel& { return ready(Filter::all); });
    shot("shelf-kept", [] -> LeftoversModel& { return ready(Filter::kept, "io.github.alice.sketch"); });
    shot("shelf-unidentified", [] -> LeftoversModel& { return ready(Filter::unidentified); });
    // The only app is gone, so the kept filter finds nothing although the report has a row.
    shot("kept-nothing", [] -> LeftoversModel& {
        LeftoversModel& model = modelIn(Stage::done, LeftoverReport({app("org.a.B", {}, 1'000)}, {}, {}));
        model.setFilter(Filter::kept);
        return model;
    });
    // The cache path must equal the one `itemsReport` builds, or no row would show as in Review.
    shot("detail-items", [] -> LeftoversModel& {
        LeftoversModel& model = modelIn(Stage::done, itemsReport());
        static_cast<ShotReview*>(model.review())->items = {"/home/ada/.var/app/org.gnome.Builder/cache"};
        model.setSelection("org.gnome.builder");
        return model;
    });
    shot("detail-kept-other-disk", [] -> LeftoversModel& { return ready(Filter::kept, "org.kde.krita"); });
    shot("outcome-remaining", [] -> LeftoversModel& {
        LeftoversModel& model = ready(Filter::gone);
        model.showOutcome(LeftoversModel::Outcome{.identifier = "org.gnome.Builder",
                                                  .movedBytes = 310'000'000,
                                                  .remaining = {folder("org.gnome.Builder", 1'000)}});
        return model;
    });
    shot("outcome-nothing-left", [] -> LeftoversModel& {
        LeftoversModel& model = ready(Filter::gone);
        model.showOutcome(LeftoversModel::Outcome{
            .identifier = "org.gnome.Builder", .movedBytes = 310'000'000, .remaining = {}});
        return model;
    });
    // The two checked apps come to 2,400,000,000 + 310,000,000 = 2,710,000,000 bytes.
    shot("selection-bar-adding", [] -> LeftoversModel& {
        LeftoversModel& model = ready(Filter::gone);
        model.setChecked({"com.valvesoftware.steam", "org.gnome.builder"});
        model.showAdding(true);
        return model;
    });
    return true;
}();

} // namespace leftoversShots
