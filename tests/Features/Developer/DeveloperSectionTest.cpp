#include "Features/Developer/DeveloperSection.h"

#include "DeveloperModelFixture.h"
#include "tests/Features/ToolCards/DeveloperFixtures.h"

#include "Features/Developer/DeveloperStripDots.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/ToolCards/DeveloperToolPresence.h"
#include "tests/Support/TempTree.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using namespace test;
using Phase = ScanSession::Phase;

// The fixture sessions' clock.
const Date scanned = Date(std::chrono::seconds(1'800'000'000));
// The date of the last scan the strip measures days from, once a scan ran.
Date lastScanDate = scanned;
Date daysBefore(double days) {
    return lastScanDate -
           std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(days * 86'400));
}

// Node's inactive packages over projects that last changed the given days before the scan; the
// first project kept active as given.
DeveloperTool nodeTool(const std::vector<std::pair<std::string, double>>& projects,
                       std::optional<Date> firstKeptUntil = std::nullopt) {
    std::vector<DeveloperEntry> entries;
    std::int64_t size = 1000;
    for (const auto& [name, days] : projects) {
        DeveloperEntry made = projectMatchEntry("/home/ann/" + name + "/node_modules", "/home/ann/" + name,
                                                daysBefore(days), size);
        if (entries.empty())
            made.match->project->keptActiveUntil = firstKeptUntil;
        entries.push_back(std::move(made));
        size /= 2;
    }
    CleanupRule modules = rule("node.project-modules");
    modules.project = ProjectRequirement{};
    return DeveloperTool{"node", {itemOf(modules, std::move(entries), ProjectUsage::inactive)}};
}

// The section over a model of the fixture; the session's policy follows the settings, as the root
// makes it do.
struct SectionFixture {
    ModelFixture f;
    DeveloperSection section;
    std::vector<std::vector<std::string>> revealed;

    explicit SectionFixture(
        std::unique_ptr<ScanSession> followed = ruledSession(),
        std::function<std::set<std::string>(const std::vector<std::string>&)> installed = {})
        : f(std::move(followed)),
          section(DeveloperSection::Dependencies{
              .now = [] { return scanned; },
              .home = "/home/ann",
              .reveal = [this](const std::vector<std::string>& paths) { revealed.push_back(paths); },
              .installedTools = std::move(installed)}) {
        QObject::connect(f.settings.get(), &SettingsStore::developerPolicyChanged, f.settings.get(),
                         [this] { f.scans->setProjectPolicy(f.settings->developerPolicy()); });
        section.setModel(f.model.get());
    }
    void scan() {
        f.scanAndFollow();
        lastScanDate = f.scans->lastScan().value_or(scanned);
    }
    void show(std::vector<DeveloperTool> tools) { f.model->setReport(reportOf(std::move(tools))); }
};

// Which face shows: the gate before a report and while scanning (report or not) and finishing; the
// locked card for a failed scan; the message for no tools; else the report, also when idle.
TEST(DeveloperSection, FacesAndMessages) {
    HeldScan held;
    SectionFixture s(ruledSession(&held));
    EXPECT_EQ(s.section.face(), "gate");
    EXPECT_EQ(s.section.gateDetail(), "Build data, caches and models");
    s.show({nodeTool({{"web", 200}})});
    EXPECT_EQ(s.section.face(), "report"); // an idle session with a report shows it
    s.section.setFinishing(true);
    EXPECT_EQ(s.section.face(), "gate");
    s.section.setFinishing(false);
    s.f.scans->scan();
    EXPECT_EQ(s.section.face(), "gate");
    EXPECT_EQ(s.section.gateDetail(), "Tools appear at map complete");
    s.f.scans->stop();
    runUntil([&] { return settled(*s.f.scans); });
    ASSERT_EQ(s.f.scans->phase(), Phase::stopped);
    EXPECT_EQ(s.section.gateDetail(), "Matching the tools");
    s.show({});
    EXPECT_EQ(s.section.face(), "empty");
    EXPECT_EQ(s.section.emptyDetail(), "The scan was stopped, so some folders were not looked at.");

    SectionFixture done;
    done.scan();
    EXPECT_EQ(done.section.face(), "empty");
    EXPECT_EQ(done.section.emptyDetail(), "The scan found none of the developer data this version knows.");
    EXPECT_EQ(done.section.inactivityText(), "90 days");
}

// The gate names the developer rules' tools: catalog order first, other ids after as first met,
// each once.
TEST(DeveloperSection, ToolNamesFollowTheCatalogThenTheRules) {
    const auto developerRule = [](std::string id, std::string ecosystem) {
        CleanupRule made = rule(std::move(id));
        made.ecosystem = std::move(ecosystem);
        return made;
    };
    // A System Cleanup rule names no tool of this section.
    CleanupRule system = developerRule("browser.a", "browser");
    system.module = RuleModule::system;
    RuleSet rules = RuleSet::empty();
    rules.cleanupRules = {developerRule("docker.a", "docker"), system, developerRule("xcode.a", "xcode"),
                          developerRule("zig.a", "zig"), developerRule("xcode.b", "xcode")};
    // Xcode has no Linux form: the gate never names it.
    EXPECT_EQ(DeveloperSection::toolIDs(rules), (std::vector<std::string>{"docker", "zig"}));
    EXPECT_TRUE(DeveloperSection::toolIDs(RuleSet::empty()).empty());

    SectionFixture s;
    const QStringList names = s.section.toolNamesValue();
    EXPECT_GE(names.size(), 8);
    EXPECT_FALSE(names.contains("Xcode"));
    EXPECT_EQ(s.section.toolReadouts().size(), names.size()); // every name, the art takes nine
}

// The filter island: every control off before a report and for an empty one; a report without
// projects leaves the project and usage menus off; a stale project id reads "All projects" and
// stays marked active.
TEST(DeveloperSection, FilterIslandValuesAndEnabledRules) {
    SectionFixture s;
    EXPECT_FALSE(s.section.controlsEnabled());
    EXPECT_FALSE(s.section.projectMenusEnabled());
    EXPECT_EQ(s.section.ageValue(), "Any age");
    EXPECT_EQ(s.section.usageValue(), "Any use");

    s.show({});
    EXPECT_FALSE(s.section.controlsEnabled());
    s.show({DeveloperTool{"docker", {itemOf(rule("docker.build-cache"), {entry("/a", 5)})}}});
    EXPECT_TRUE(s.section.controlsEnabled());
    EXPECT_FALSE(s.section.projectMenusEnabled());
    EXPECT_FALSE(s.section.hasPanel()); // docker's rules ask for no project

    s.show({nodeTool({{"web", 200}, {"api", 10}})});
    EXPECT_TRUE(s.section.projectMenusEnabled());
    EXPECT_TRUE(s.section.hasPanel());
    s.section.setAge("quarter");
    EXPECT_EQ(s.section.ageValue(), "Older than 90 days");
    EXPECT_TRUE(s.section.ageActive());
    s.section.setUsage("inUse");
    EXPECT_EQ(s.section.usageValue(), "In use");
    s.section.setUsage("all");
    s.section.setAge("any");
    s.f.model->setProject("/home/ann/gone");
    EXPECT_EQ(s.section.projectTitle(), "All projects");
    EXPECT_TRUE(s.section.projectActive());
    const QVariantList options = s.section.projectOptions();
    ASSERT_EQ(options.size(), 3);
    s.section.chooseProject(options[1].toMap()["index"].toInt());
    EXPECT_EQ(s.section.projectTitle(), options[1].toMap()["title"].toString());
    s.section.setFilter("keep");
    EXPECT_EQ(s.section.filterValue(), "keep");
    EXPECT_EQ(s.section.cardKey(), ""); // nothing kept: the no-match message
    const QVariantList status = DeveloperSection::statusOptions();
    EXPECT_EQ(status[3].toMap()["tint"], status[0].toMap()["tint"]); // "Keep" tinted as "All"
}

// The day texts, the snap of a drag, the arrow keys' steps, the scale and the handle's clamp.
TEST(DeveloperSection, StripArithmetic) {
    EXPECT_EQ(DeveloperSection::daysText(365), "1 year");
    EXPECT_EQ(DeveloperSection::daysText(30), "30 days");
    EXPECT_EQ(DeveloperSection::daysText(400), "400 days");

    const double width = 600;
    const auto u = [&](double days) { return DeveloperSection::stripX(days, width); };
    EXPECT_EQ(DeveloperSection::snapAt(0, width), 30);
    EXPECT_EQ(DeveloperSection::snapAt(u(500), width), 365);
    EXPECT_EQ(DeveloperSection::snapAt(width, width), 365);
    const double halfway =
        13 + (width - 26) * (DeveloperStrip::scalePosition(90) + DeveloperStrip::scalePosition(180)) / 2;
    EXPECT_EQ(DeveloperSection::snapAt(halfway, width), 90);
    EXPECT_EQ(DeveloperSection::snapAt(13, 20), 30); // narrower than 27: divides by 1

    struct Step {
        int days, step, expected;
    };
    for (const Step& c : {Step{100, 1, 180}, Step{100, -1, 90}, Step{30, -1, 30}, Step{365, 1, 365}})
        EXPECT_EQ(DeveloperSection::stepDays(c.days, c.step), c.expected) << c.days << " " << c.step;

    EXPECT_DOUBLE_EQ(u(0.5), 13);
    EXPECT_DOUBLE_EQ(u(1095), width - 13);
    EXPECT_DOUBLE_EQ(u(4000), width - 13);
    EXPECT_DOUBLE_EQ(DeveloperSection::handleCentre(13, width), 34);
    EXPECT_DOUBLE_EQ(DeveloperSection::handleCentre(width - 13, width), width - 34);
    EXPECT_DOUBLE_EQ(DeveloperSection::handleCentre(13, 50), 16); // below 68 wide: at W - 34
}

// With an age filter the cutoff moves with the clock; a clock set back makes each read of the model
// make its filtered report anew: what one change reads of the strip and the selected tool stays
// whole meanwhile.
TEST(DeveloperSection, AnAgeFilterOnAMovingClockKeepsWhatWasReadWhole) {
    SectionFixture s;
    s.scan();
    s.show({nodeTool({{"web", 200}, {"api", 10}, {"old", 400}})});
    s.f.model->setAge(DeveloperAge::quarter);
    const std::size_t still = s.f.model->strip().dots.size();
    ASSERT_GT(still, 0U);

    *s.f.tick = -std::chrono::seconds(1);
    const DeveloperStrip& strip = s.f.model->strip();
    EXPECT_EQ(strip.dots.size(), still);
    const DeveloperTool* tool = s.f.model->selectedTool();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(s.f.model->visibleReport().tools.size(), 1U); // made anew once more
    EXPECT_EQ(tool->ecosystem, "node");
    EXPECT_EQ(strip.dots.size(), still);
    EXPECT_EQ(s.section.dots().size(), static_cast<qsizetype>(still));
}

// The panel: a preview moves projects between the groups and turns the Review button to none and
// back; the threshold is stored as at least a day; keeping active, the default and ignoring reach
// the policy with the report's exact paths.
TEST(DeveloperSection, ProjectsPanelAndActions) {
    SectionFixture s;
    s.scan();
    s.show({nodeTool({{"web", 200}, {"api", 10}, {"old", 400}})});
    ASSERT_EQ(s.section.dots().size(), 3);
    const auto summary = [&](int t) { return s.section.panelSummary(t); };
    EXPECT_EQ(summary(90)["inactiveCount"].toString(), "2 projects");
    EXPECT_EQ(summary(90)["review"].toMap()["look"].toString(), "add");
    EXPECT_EQ(summary(365)["inactiveCount"].toString(), "1 project");
    EXPECT_EQ(summary(1095)["inactiveCount"].toString(), "0 projects");
    EXPECT_EQ(summary(1095)["inactiveSize"].toString(), SizeTexts::formatBytes(0));
    EXPECT_EQ(summary(1095)["review"].toMap()["look"].toString(), "placeholder");
    EXPECT_EQ(summary(90)["review"].toMap()["look"].toString(), "add");
    EXPECT_EQ(s.section.handleValue(365), "1 year, 1 project inactive");

    s.section.setThreshold(0);
    EXPECT_EQ(s.f.settings->developerPolicy().days, 1);
    s.section.setThreshold(180);
    EXPECT_EQ(s.section.threshold(), 180);

    const auto dotNamed = [&](const char* name) {
        const QVariantList dots = s.section.dots();
        for (int i = 0; i < dots.size(); ++i)
            if (dots[i].toMap()["name"] == name)
                return i;
        return -1;
    };
    const InactivityPolicy before = s.f.settings->developerPolicy();
    s.section.useDefault(dotNamed("web")); // no keep date: the same policy again
    EXPECT_EQ(s.f.settings->developerPolicy(), before);
    s.section.keepForEver(dotNamed("web"));
    EXPECT_EQ(s.f.settings->developerPolicy().keepActive.at("/home/ann/web"), InactivityPolicy::Date::max());
    s.section.useDefault(dotNamed("web"));
    EXPECT_FALSE(s.f.settings->developerPolicy().keepActive.contains("/home/ann/web"));
    s.section.ignore(dotNamed("old"));
    EXPECT_EQ(s.section.ignoredRows(), (QVariantList{QVariantMap{{"name", "old"}, {"path", "~/old"}}}));
    EXPECT_EQ(s.section.ignoredToggleText(), "1 ignored");
    s.section.stopIgnoring(0);
    EXPECT_TRUE(s.f.settings->developerPolicy().ignored.empty());

    s.section.revealProject(dotNamed("api"));
    EXPECT_EQ(s.revealed, (std::vector<std::vector<std::string>>{{"/home/ann/api/node_modules"}}));

    // Without an inactive item the button stays none and adding does nothing.
    s.show({nodeTool({{"web", 10}})});
    const auto reviewCount = s.f.review.list().items.size();
    s.section.addInactive();
    EXPECT_EQ(s.f.review.list().items.size(), reviewCount);
}

// The project card: the kept line and the default link only with a keep date; days equal to the
// threshold are in use, one more checks first.
TEST(DeveloperSection, ProjectCardTexts) {
    SectionFixture s;
    s.scan();
    struct Case {
        const char* name;
        std::optional<Date> kept;
        double days;
        int threshold;
        const char* keptText;
        const char* useDefault;
        bool isPast;
    };
    const Case cases[] = {
        {"no keep date", std::nullopt, 90, 90, "", "", false},
        {"a day past", std::nullopt, 91, 90, "", "", true},
        {"for ever", Date::max(), 400, 90, "Kept active", "Use the default (90 days)", false},
        {"until a date", std::optional(Date(std::chrono::seconds(1'765'584'000))), 400, 365,
         "Kept active until Dec 13, 2025", "Use the default (1 year)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.show({nodeTool({{"web", c.days}}, c.kept)});
        const QVariantMap card = s.section.projectCard(0, c.threshold);
        EXPECT_EQ(card["keptText"].toString(), c.keptText);
        EXPECT_EQ(card["useDefaultText"].toString(), c.useDefault);
        EXPECT_EQ(card["isPast"].toBool(), c.isPast);
        EXPECT_EQ(card["holdsTitle"].toString(), "Packages");
        EXPECT_EQ(card["path"].toString(), "~/web");
    }
    EXPECT_TRUE(s.section.projectCard(5, 90).isEmpty());
    // The folder is not on this machine: nothing to reveal once the check came back.
    runUntil([&] { return !s.section.projectCard(0, 90)["canReveal"].toBool(); });
    EXPECT_FALSE(s.section.projectCard(0, 90)["canReveal"].toBool());
}

// Many dots are laid out off the main thread: the first ask answers at once with no places, and the
// layout arrives with a new revision. While a view settles it asks for widths of nothing and for
// passing widths: only the last width asked is laid out and shown.
TEST(DeveloperSection, ManyDotsAreLaidOutOffTheMainThread) {
    SectionFixture s;
    s.scan();
    std::vector<std::pair<std::string, double>> projects;
    for (int i = 0; i < 400; ++i)
        projects.emplace_back("p" + std::to_string(i), 1 + i);
    s.show({nodeTool(projects)});
    QSignalSpy laidOut(&s.section, &DeveloperSection::layoutChanged);
    s.section.layOut(0);
    s.section.layOut(-370);
    s.section.layOut(500);
    const QVariantList first = s.section.stripPoints(700);
    ASSERT_EQ(first.size(), 400);
    ASSERT_TRUE(laidOut.wait(5000));
    const QVariantList points = s.section.stripPoints(700);
    EXPECT_NE(points, first);
    EXPECT_EQ(s.section.layoutRevision(), 1);
    const DeveloperStrip::Layout expected = s.section.strip().layout(700, 88);
    for (int i = 0; i < points.size(); ++i) {
        const auto& dot = s.section.strip().dots[std::size_t(i)];
        const QVariantMap point = points[i].toMap();
        SCOPED_TRACE(dot.id);
        EXPECT_EQ(point["x"].toDouble(), expected.at(dot.id).x);
        EXPECT_EQ(point["y"].toDouble(), expected.at(dot.id).y);
    }
}

// Android keeps two kinds of project data, each an item of its own: a module's build output and the
// project's Gradle data. The panel counts both among the inactive projects, so its Review button
// sends both, and reads "in Review" only once both are there.
TEST(DeveloperSection, ThePanelsReviewButtonSendsEveryInactiveItemOfTheTool) {
    TempTree tree;
    const std::string home = tree.folder("home").string();
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(
            (std::chrono::system_clock::now() - std::chrono::hours(24 * 200)).time_since_epoch())
            .count();
    for (const char* file : {"home/Projects/droid/settings.gradle", "home/Projects/droid/app/build.gradle"})
        tree.text(file, "x");
    tree.file("home/Projects/droid/.gradle/caches/a.bin", 8192);
    tree.file("home/Projects/droid/app/build/out/b.bin", 4096);
    for (const char* inside :
         {"home/Projects/droid/.gradle/caches/a.bin", "home/Projects/droid/.gradle/caches",
          "home/Projects/droid/.gradle", "home/Projects/droid/app/build/out/b.bin",
          "home/Projects/droid/app/build/out", "home/Projects/droid/app/build",
          "home/Projects/droid/app/build.gradle", "home/Projects/droid/app",
          "home/Projects/droid/settings.gradle", "home/Projects/droid"})
        tree.setModificationTime(inside, seconds);
    const RuleSet rules = RuleSet::builtIn(home, std::nullopt);
    auto deps = ScanSession::Dependencies::production(tree.root().string(), rules);
    deps.quick.reset();
    SectionFixture s(std::make_unique<ScanSession>(tree.root().string(), rules, InactivityPolicy{},
                                                   IgnoredFolders{}, std::move(deps)));
    s.scan();
    s.section.selectTool("android");
    ASSERT_EQ(s.section.cardKey(), "android");
    ASSERT_EQ(s.section.dotCount(), 2);
    const auto look = [&] { return s.section.panelSummary(90)["review"].toMap()["look"].toString(); };
    ASSERT_EQ(look(), "add");

    s.section.addInactive();
    runUntil([&] { return s.f.review.adding().empty() && !s.f.model->isBusy(); });
    std::set<std::string> sent;
    for (const ReviewItem& item : s.f.review.list().items)
        if (item.source == ModuleID::developer)
            sent.insert(item.path().substr(home.size()));
    EXPECT_EQ(sent, (std::set<std::string>{"/Projects/droid/.gradle", "/Projects/droid/app/build"}));
    EXPECT_EQ(look(), "inReview");

    // One of the two leaves Review: the button offers the projects again.
    for (const ReviewItem& item : s.f.review.list().items)
        if (item.path().ends_with("/.gradle")) {
            s.f.review.remove({item.id});
            break;
        }
    EXPECT_EQ(look(), "add");
}

// A section may outlive the model it was given: what the model's stores announce afterwards finds
// no model, and the section shows its gate.
TEST(DeveloperSection, AModelFreedFirstLeavesTheSectionSound) {
    SectionFixture s;
    s.show({nodeTool({{"web", 200}})});
    ASSERT_EQ(s.section.face(), "report");
    s.f.model.reset();
    EXPECT_TRUE(s.f.inventories.load("docker.unused-image", "/vms")); // told at once: loading
    runUntil([&] { return s.f.inventories.loadsUnderWay() == 0; });
    s.f.scans->setProjectPolicy(InactivityPolicy{.days = 30});
    EXPECT_EQ(s.section.face(), "gate");
    s.section.ignore(0);
    s.section.addInactive();
    EXPECT_EQ(s.f.settings->developerPolicy(), InactivityPolicy{});
}

// A click on a dot opens the project pressed. When the strip's dots change between the press and
// the release, the same index names another project, even one standing at the same place, so that
// click opens nothing; the next one does.
TEST(DeveloperStripDots, AClickAcrossANewStripOpensNothing) {
    SectionFixture s;
    s.scan();
    s.show({nodeTool({{"web", 200}, {"api", 10}})});
    s.section.layOut(700);
    DeveloperStripDots dots;
    dots.setSection(&s.section);
    QSignalSpy activated(&dots, &DeveloperStripDots::activated);
    const QPointF centre = dots.dotBounds(0).center();
    const auto send = [&](QEvent::Type type) {
        QMouseEvent event(type, centre, centre, Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&dots, &event);
    };
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    ASSERT_EQ(activated.count(), 1);

    send(QEvent::MouseButtonPress);
    s.show({nodeTool({{"other", 200}, {"api", 10}})});
    ASSERT_EQ(s.section.dot(0)["name"].toString(), "other");
    ASSERT_EQ(dots.indexAt(centre.x(), centre.y()), 0);
    send(QEvent::MouseButtonRelease);
    EXPECT_EQ(activated.count(), 1);
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    EXPECT_EQ(activated.count(), 2);
}

// An absent tool counts as installed by a command in the fixed folders (an executable file, not any
// file), for Android by its SDK folder, or by a desktop entry named after one of its identifiers;
// Xcode never.
TEST(DeveloperToolPresence, CommandsAndTheAndroidFolderTellAToolIsInstalled) {
    TempTree tree;
    const std::string root = tree.root().string();
    const std::string home = tree.folder("home").string();
    tree.file("usr/bin/docker", 10);
    tree.file("home/.local/bin/claude", 10);
    tree.file("usr/local/bin/ollama", 10); // not executable
    for (const char* command : {"usr/bin/docker", "home/.local/bin/claude"})
        std::filesystem::permissions(tree.path(command), std::filesystem::perms::owner_all);
    const DeveloperToolPresence presence{home, root};
    const std::vector<std::string> absent{"xcode", "docker", "android", "llm", "ai-coding", "rust"};
    EXPECT_EQ(presence.installed(absent), (std::set<std::string>{"docker", "ai-coding"}));
    tree.folder("home/Android/Sdk");
    EXPECT_EQ(presence.installed(absent), (std::set<std::string>{"docker", "android", "ai-coding"}));

    // The section asks off the main thread and the absent lines follow.
    SectionFixture s(ruledSession(),
                     [presence](const std::vector<std::string>& tools) { return presence.installed(tools); });
    auto report = std::make_shared<DeveloperReport>();
    report->tools = {DeveloperTool{"python", {itemOf(rule("python.pip-cache"), {entry("/a", 5)})}}};
    report->absent = {"docker", "xcode"};
    s.f.model->setReport(report);
    const auto status = [&](int row) {
        RowListModel* rows = s.section.toolList()->absentRows();
        return rows->data(rows->index(row), rows->roleNames().key("status")).toString();
    };
    runUntil([&] { return status(0) == "Not found"; });
    EXPECT_EQ(status(0), "Not found");
    EXPECT_EQ(status(1), "Not installed");

    // A desktop entry named after an identifier names an application: a catalog bundle id, or the
    // entry Docker Desktop's Linux package installs. A name that is not a plain file name never does.
    const DeveloperToolPresence entries{home, root, {"/usr/share/applications"}};
    tree.text("usr/share/applications/docker-desktop.desktop", "[Desktop Entry]\nIcon=docker\n");
    tree.text("usr/share/applications/com.todesktop.230313mzl4w4u92.desktop", "[Desktop Entry]\n");
    EXPECT_EQ(entries.applications({"com.docker.docker", "docker-desktop", "../applications/docker-desktop",
                                    "com.todesktop.230313mzl4w4u92"}),
              (std::set<std::string>{"docker-desktop", "com.todesktop.230313mzl4w4u92"}));
    EXPECT_EQ(DeveloperToolPresence::identifiers("docker"),
              (std::vector<std::string>{"com.docker.docker", "docker-desktop"}));
    EXPECT_EQ(entries.installed({"docker", "rust"}), (std::set<std::string>{"docker"}));
    std::filesystem::remove(tree.path("usr/bin/docker"));
    EXPECT_EQ(entries.installed({"docker"}), (std::set<std::string>{"docker"}));
    EXPECT_EQ(presence.installed({"docker"}), (std::set<std::string>{}));
}

} // namespace
} // namespace kelvarin
