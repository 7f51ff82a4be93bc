/*
 * Tests the navigator that keeps the shown section, the Cleanup page and the trip begun by
 * following a link. A trip first waits for its destination, then records a fingerprint of that
 * screen as its baseline, and ends once the fingerprint differs or another section is selected.
 * The fakes play the destination screens: they hold a view state and report changes to the
 * navigator, and the fixture passes each fingerprint change on to checkTrip(). Section and page
 * are stored in a defaults file, which the tests read to see what was written and what was left
 * alone.
 */
#include "Features/Shell/SectionNavigator.h"
#include "tests/Features/Shell/ShellTestSupport.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/QtTestApp.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using test::DefaultsFile;

// Matching is exact and case-sensitive: "largefiles" is not "largeFiles", and the displayed title
// "Large Files" is a separate text. An unknown name gives no value, which leaves the choice of a
// fallback to the caller.
TEST(SidebarSections, RawValuesMatchExactlyOnly) {
    struct Case {
        const char* text;
        std::optional<SidebarSection> section;
    };
    const Case cases[] = {
        {.text = "overview", .section = SidebarSection::overview},
        {.text = "largeFiles", .section = SidebarSection::largeFiles},
        {.text = "recovery", .section = SidebarSection::recovery},
        {.text = "Overview", .section = std::nullopt},
        {.text = "largefiles", .section = std::nullopt},
        {.text = "settings", .section = std::nullopt},
        {.text = "", .section = std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse<SidebarSection>(c.text), c.section);
    }
    EXPECT_EQ(title(SidebarSection::largeFiles), "Large Files");
    EXPECT_EQ(parse<CleanupPage>("Trash"), std::nullopt);
}

// The navigator over its own defaults file, with the trip destinations of a test.
struct Navigation : ::testing::Test {
    void SetUp() override { test::testApplication(); }
    // The navigator reads the stored values in its constructor, so json has to be in place first.
    // A test may call this again to start over with other defaults.
    void make(const std::string& json = {}) {
        file = std::make_unique<DefaultsFile>(json);
        navigator = std::make_unique<SectionNavigator>(&explorer, &applications, &developer, *file->defaults);
        // The link in the other direction can be set only now that the navigator exists. Through
        // it a fake reports its changes.
        explorer.navigator = applications.navigator = developer.navigator = navigator.get();
        // As the root view does: every change of the fingerprint checks the trip.
        QObject::connect(navigator.get(), &SectionNavigator::tripFingerprintChanged, navigator.get(),
                         [this] { navigator->checkTrip(); });
    }
    // Declared before the navigator, which keeps their addresses, so they are destroyed after it.
    test::FakeExplorer explorer;
    test::FakeApplications applications;
    test::FakeDeveloper developer;
    std::unique_ptr<DefaultsFile> file;
    std::unique_ptr<SectionNavigator> navigator;
};

// What the shell shows around each section comes from the shown row of the section table.
TEST_F(Navigation, TheShownRowFollowsTheSectionAndTheCleanupPage) {
    make();
    // Created after make(), so it counts only the changes made by the cases.
    QSignalSpy rows(navigator.get(), &SectionNavigator::sectionRowChanged);
    struct Case {
        SidebarSection section;
        CleanupPage page;
        // The defaults describe a section that scans and shows the startup disk; a row names just
        // its differences.
        const char* screen = "";
        const char* disk = "startup";
        bool showsSelectedSession = false;
        bool scans = true;
        bool drawsUnderToolbar = false;
    };
    // Each step changes either the section or the page from the one before, not both, and the
    // first row avoids the initial overview. Keep this when adding rows: going from cleanup/trash
    // to developer/system would change the row twice, while the loop counts one change.
    const Case cases[] = {
        {.section = SidebarSection::largeFiles,
         .page = CleanupPage::system,
         .screen = "qrc:/Kelvarin/LargeFiles/LargeFilesScreen.qml",
         .disk = "selected",
         .showsSelectedSession = true,
         .drawsUnderToolbar = true},
        {.section = SidebarSection::overview,
         .page = CleanupPage::system,
         .screen = "qrc:/Kelvarin/Overview/OverviewScreen.qml",
         .disk = "selected",
         .showsSelectedSession = true,
         .drawsUnderToolbar = true},
        {.section = SidebarSection::explorer,
         .page = CleanupPage::system,
         .screen = "qrc:/Kelvarin/Explorer/ExplorerScreen.qml",
         .disk = "",
         .showsSelectedSession = true,
         .drawsUnderToolbar = true},
        {.section = SidebarSection::applications,
         .page = CleanupPage::system,
         .screen = "qrc:/Kelvarin/Applications/ApplicationsScreen.qml"},
        {.section = SidebarSection::cleanup,
         .page = CleanupPage::system,
         .screen = "qrc:/Kelvarin/CleanupSection/CleanupSectionScreen.qml"},
        {.section = SidebarSection::cleanup,
         .page = CleanupPage::trash,
         .screen = "qrc:/Kelvarin/CleanupSection/CleanupSectionScreen.qml",
         .disk = "selected",
         .showsSelectedSession = true,
         .scans = false},
        {.section = SidebarSection::developer,
         .page = CleanupPage::trash,
         .screen = "qrc:/Kelvarin/Developer/DeveloperScreen.qml"},
        {.section = SidebarSection::recovery,
         .page = CleanupPage::trash,
         .screen = "qrc:/Kelvarin/Recovery/RecoveryScreen.qml",
         .disk = "selected",
         .showsSelectedSession = true,
         .scans = false},
    };
    int changes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name(c.section)) + "/" + std::string(name(c.page)));
        // Rows are compared by address, since they are entries of one table and not copies.
        const SectionRow* before = &navigator->row();
        navigator->setCleanupPage(c.page);
        navigator->setSelection(c.section);
        if (&navigator->row() != before)
            ++changes;
        EXPECT_EQ(navigator->screen(), c.screen);
        EXPECT_EQ(navigator->disk(), c.disk);
        EXPECT_EQ(navigator->showsSelectedSession(), c.showsSelectedSession);
        EXPECT_EQ(navigator->scans(), c.scans);
        EXPECT_EQ(navigator->drawsUnderToolbar(), c.drawsUnderToolbar);
    }
    // One notice per change of row, none for a page change that leaves the row as it was.
    EXPECT_EQ(rows.count(), changes);
}

TEST(SectionTable, EverySectionHasItsRowAndEveryRowIsFound) {
    for (const SidebarSection section : enumCases<SidebarSection>()) {
        SCOPED_TRACE(std::string(name(section)));
        EXPECT_EQ(sectionRow(section, CleanupPage::system).section, section);
        EXPECT_EQ(sectionRow(section, CleanupPage::trash).section, section);
        EXPECT_FALSE(title(section).empty());
    }
    // A row without a page serves both pages, so the system page is used to look it up. Comparing
    // addresses also catches a second row for the same section and page, because the lookup can
    // return only one of the two.
    for (const SectionRow& row : sectionTable)
        EXPECT_EQ(&sectionRow(row.section, row.page.value_or(CleanupPage::system)), &row)
            << name(row.section);
}

// Unknown names, wrong capitals and values of another type fall back to the overview and the
// system page. The stored text stays as it was, so a value this program doesn't understand isn't
// overwritten by merely starting it. Neither a trip nor an arrival is restored.
TEST_F(Navigation, RestoresSectionAndPageAndWritesNothing) {
    struct Case {
        const char* json;
        SidebarSection section;
        CleanupPage page;
    };
    const Case cases[] = {
        {.json = "", .section = SidebarSection::overview, .page = CleanupPage::system},
        {.json = R"({"selectedSection": "recovery"})",
         .section = SidebarSection::recovery,
         .page = CleanupPage::system},
        {.json = R"({"selectedSection": "largeFiles"})",
         .section = SidebarSection::largeFiles,
         .page = CleanupPage::system},
        {.json = R"({"selectedSection": "Overview"})",
         .section = SidebarSection::overview,
         .page = CleanupPage::system},
        {.json = R"({"selectedSection": "settings"})",
         .section = SidebarSection::overview,
         .page = CleanupPage::system},
        {.json = R"({"selectedSection": ""})",
         .section = SidebarSection::overview,
         .page = CleanupPage::system},
        {.json = R"({"selectedSection": 3})",
         .section = SidebarSection::overview,
         .page = CleanupPage::system},
        {.json = R"({"cleanupPage": "trash"})",
         .section = SidebarSection::overview,
         .page = CleanupPage::trash},
        {.json = R"({"cleanupPage": "Trash"})",
         .section = SidebarSection::overview,
         .page = CleanupPage::system},
        {.json = R"({"cleanupPage": true})",
         .section = SidebarSection::overview,
         .page = CleanupPage::system},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        make(c.json);
        const QByteArray before = file->contents();
        EXPECT_EQ(navigator->selection(), c.section);
        EXPECT_EQ(navigator->cleanupPage(), c.page);
        EXPECT_FALSE(navigator->trip());
        EXPECT_FALSE(navigator->cleanupArrival());
        file->defaults->sync();
        EXPECT_EQ(file->contents(), before);
    }
}

TEST_F(Navigation, ReselectingNeitherNotifiesNorWritesAndKeepsTheTrip) {
    make();
    navigator->follow({.destination = ApplicationsDestination{}, .origin = "Apps"});
    ASSERT_TRUE(navigator->trip());
    QSignalSpy changes(navigator.get(), &SectionNavigator::selectionChanged);
    // Following the link has stored the section. Removing the key makes a needless write visible,
    // since reselecting the section would bring it back.
    file->defaults->remove(SectionNavigator::selectedSectionKey);
    navigator->setSelection(SidebarSection::applications);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(file->defaults->contains(SectionNavigator::selectedSectionKey));
    EXPECT_TRUE(navigator->trip());
    EXPECT_TRUE(navigator->showsBackChip());

    // A real change of section notifies once, stores the new name and ends the trip, in contrast
    // to the reselection above.
    navigator->setSelection(SidebarSection::duplicates);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(UserDefaults::string(*file->defaults, SectionNavigator::selectedSectionKey), "duplicates");
    EXPECT_FALSE(navigator->trip());
    // Coming back to the destination shows no chip: the trip is over.
    navigator->setSelection(SidebarSection::applications);
    EXPECT_FALSE(navigator->showsBackChip());
}

TEST_F(Navigation, OpeningTheTrashStoresThePageThenTheSection) {
    make();
    std::vector<QString> order;
    QObject::connect(navigator.get(), &SectionNavigator::cleanupPageChanged,
                     [&] { order.push_back("page"); });
    QObject::connect(navigator.get(), &SectionNavigator::selectionChanged,
                     [&] { order.push_back("section"); });
    // The page has to be set first. In the other order, listeners to the section change would
    // briefly find Cleanup with its former page.
    navigator->openTrash();
    EXPECT_EQ(order, (std::vector<QString>{"page", "section"}));
    EXPECT_EQ(UserDefaults::string(*file->defaults, SectionNavigator::cleanupPageKey), "trash");
    EXPECT_EQ(UserDefaults::string(*file->defaults, SectionNavigator::selectedSectionKey), "cleanup");
    // The page survives a relaunch.
    SectionNavigator again(nullptr, nullptr, nullptr, *file->defaults);
    EXPECT_EQ(again.cleanupPage(), CleanupPage::trash);
    EXPECT_EQ(again.selection(), SidebarSection::cleanup);
}

// A link without a path has nothing to wait for, so the baseline is recorded while following it.
// The earlier selection is kept and becomes part of that baseline; typing "fire" then moves the
// fingerprint away from it and ends the trip.
TEST_F(Navigation, ApplicationsWithoutPathSettlesAtOnceAndSearchEndsIt) {
    make();
    applications.selected = "/usr/share/applications/kept.desktop";
    navigator->follow({.destination = ApplicationsDestination{}, .origin = "Largest apps"});
    ASSERT_TRUE(navigator->trip());
    EXPECT_EQ(applications.selected, "/usr/share/applications/kept.desktop");
    EXPECT_EQ(navigator->trip()->baseline, "/usr/share/applications/kept.desktop|all|");
    EXPECT_EQ(navigator->tripOrigin(), "Largest apps");
    applications.set(applications.search_, std::string("fire"));
    EXPECT_FALSE(navigator->trip());
}

TEST_F(Navigation, CleanupWithAGroupWaitsForTheRevealAndThePageEndsIt) {
    // Starts on the trash page, so the link also has to switch the page to system, where the
    // groups are.
    make(R"({"cleanupPage": "trash"})");
    navigator->followCleanup("Caches", "System data");
    EXPECT_EQ(navigator->cleanupPage(), CleanupPage::system);
    ASSERT_TRUE(navigator->trip());
    // No baseline means that the trip is still waiting. Recording one now would make the coming
    // reveal look like the user moving on.
    EXPECT_EQ(navigator->trip()->baseline, std::nullopt);
    // The Cleanup section reveals the group and clears the arrival: the trip settles.
    navigator->setCleanupArrival(std::nullopt);
    ASSERT_TRUE(navigator->trip());
    EXPECT_EQ(navigator->trip()->baseline, "system");
    // The page changes the fingerprint from "system" to "trash", so the trip ends although the
    // section is still Cleanup.
    navigator->setCleanupPage(CleanupPage::trash);
    EXPECT_FALSE(navigator->trip());
}

TEST_F(Navigation, CleanupWithoutAGroupRecordsSystemAtOnce) {
    make();
    // The empty group leaves nothing to reveal, so no arrival has to be cleared before the
    // baseline is taken.
    navigator->followCleanup({}, "Cleanup");
    ASSERT_TRUE(navigator->trip());
    EXPECT_EQ(navigator->trip()->baseline, "system");
    EXPECT_EQ(navigator->selection(), SidebarSection::cleanup);
}

TEST_F(Navigation, ExplorerWaitsForItsTreeAndTheRevealDoesNotEndTheTrip) {
    make();
    navigator->follow({.destination = ExplorerDestination{"/home/u/big"}, .origin = "Largest folder"});
    // The request reaches the explorer right away, even though its tree is still empty; it is the
    // explorer that keeps the reveal pending.
    EXPECT_EQ(explorer.chosen, (std::vector<std::pair<std::string, bool>>{{"reveal:/home/u/big", false}}));
    ASSERT_TRUE(navigator->trip());
    EXPECT_EQ(navigator->trip()->baseline, std::nullopt);
    // The tree arrives; the model applies the pending reveal, which focuses the row.
    explorer.tree = {"/home/u/big"};
    explorer.applyPendingReveal();
    ASSERT_TRUE(navigator->trip());
    // The trip and its baseline can each be missing, so both are asserted before the text is
    // searched.
    ASSERT_TRUE(navigator->trip()->baseline);
    // The focused row is already in the baseline, which is why the reveal itself doesn't end the
    // trip while moving to another row does.
    EXPECT_NE(navigator->trip()->baseline->find("row:/home/u/big"), std::string::npos);
    explorer.set(explorer.focus_, std::optional<std::string>("/home/u/other"));
    EXPECT_FALSE(navigator->trip());
}

TEST_F(Navigation, ExplorerFocusAbsentAndPresentDiffer) {
    make();
    // The tree is there before the link is followed, so the trip settles within follow(), with
    // "/a" focused.
    explorer.tree = {"/a"};
    navigator->follow({.destination = ExplorerDestination{"/a"}, .origin = "A"});
    ASSERT_TRUE(navigator->trip());
    // Takes the focus away instead of moving it. The fingerprint must tell no focus from a focused
    // row, or the trip would go on.
    explorer.set(explorer.focus_, std::optional<std::string>());
    EXPECT_FALSE(navigator->trip());
}

TEST_F(Navigation, DeveloperWithAToolResetsTheViewAndArrivalAloneKeepsTheTrip) {
    make();
    // Sets each narrowing to something other than its neutral value, so the reset by the link can
    // be seen.
    developer.filter_ = DeveloperFilter::keep;
    developer.age_ = DeveloperAge::halfYear;
    developer.usage_ = DeveloperUsage::inUse;
    developer.project_ = "/home/u/p";
    navigator->followDeveloper("docker", {}, "Docker");
    EXPECT_EQ(developer.filter_, DeveloperFilter::all);
    EXPECT_EQ(developer.age_, DeveloperAge::any);
    EXPECT_EQ(developer.usage_, DeveloperUsage::all);
    EXPECT_EQ(developer.project_, std::nullopt);
    EXPECT_EQ(developer.selection_, "docker");
    EXPECT_EQ(developer.arrival_, "docker");
    ASSERT_TRUE(navigator->trip());
    // The empty field between the two bars is the absent project, and "any" is the age. The
    // arrival has no field, so clearing it next leaves the fingerprint as it is.
    EXPECT_EQ(navigator->trip()->baseline, "docker|all|any||all");
    // The screen consumes the arrival: not part of the fingerprint.
    developer.setArrival(std::nullopt);
    EXPECT_TRUE(navigator->trip());

    struct Change {
        const char* what;
        std::function<void(test::FakeDeveloper&)> apply;
    };
    // One change for each part of the view that the fingerprint covers; a part left out of it
    // would fail its row here.
    const Change changes[] = {
        {.what = "filter", .apply = [](auto& d) { d.setFilter(DeveloperFilter::safe); }},
        {.what = "age", .apply = [](auto& d) { d.setAge(DeveloperAge::month); }},
        {.what = "usage", .apply = [](auto& d) { d.setUsage(DeveloperUsage::inactive); }},
        {.what = "project", .apply = [](auto& d) { d.setProject("/home/u/q"); }},
        {.what = "selection", .apply = [](auto& d) { d.setSelection("ollama"); }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        // The assignment resets the view in place, so the address held by the navigator stays
        // good. It also clears the fake's way back to the navigator, which is why the next line
        // sets it again.
        developer = test::FakeDeveloper{};
        developer.navigator = navigator.get();
        // The filter comes as text here and is matched to DeveloperFilter::keep; the empty filter
        // used above gave all.
        navigator->followDeveloper("docker", "keep", "Docker");
        EXPECT_EQ(developer.filter_, DeveloperFilter::keep);
        ASSERT_TRUE(navigator->trip());
        change.apply(developer);
        EXPECT_FALSE(navigator->trip());
    }
}

// Without a tool there is nothing to bring forward, so the earlier selection stays and no arrival
// is left for the screen.
TEST_F(Navigation, DeveloperWithoutAToolKeepsTheSelection) {
    make();
    developer.selection_ = "xcode";
    navigator->followDeveloper({}, {}, "Developer");
    EXPECT_EQ(developer.selection_, "xcode");
    EXPECT_EQ(developer.arrival_, std::nullopt);
}

// Doesn't use make(), which would pass the fakes: here the navigator has no destination models at
// all. The section still changes and the way back works, but with nothing to take a fingerprint
// from the trip keeps waiting without a baseline.
TEST_F(Navigation, ADestinationNotBuiltYetKeepsTheTripWaiting) {
    file = std::make_unique<DefaultsFile>();
    navigator = std::make_unique<SectionNavigator>(nullptr, nullptr, nullptr, *file->defaults);
    navigator->follow({.destination = ExplorerDestination{"/x"}, .origin = "X"});
    EXPECT_EQ(navigator->selection(), SidebarSection::explorer);
    ASSERT_TRUE(navigator->trip());
    EXPECT_EQ(navigator->trip()->baseline, std::nullopt);
    EXPECT_TRUE(navigator->showsBackChip());
    // Going back must also work for a trip that never settled, and it ends that trip.
    navigator->back();
    EXPECT_EQ(navigator->selection(), SidebarSection::overview);
    EXPECT_FALSE(navigator->trip());
}

} // namespace
} // namespace kelvarin
