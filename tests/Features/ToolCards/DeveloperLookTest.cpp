/*
 * Checks what the developer tool cards show: texts, symbols, sizes, chips and row data. The first
 * tests call DeveloperLook directly on items built by hand; the later ones give whole tools to the
 * list and card presenters and read the result back through their row models by role name.
 * Expected texts are in US English, so tests that compare them begin by making an English value,
 * which sets the locale for the whole process. Time is passed in as kNow or as a callback
 * returning it, which keeps relative dates such as "2 weeks ago" stable.
 */
#include "Features/ToolCards/DeveloperLook.h"
#include "Features/HUD/FileIconProvider.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"
#include "Features/ToolCards/DeveloperPresenters.h"
#include "Rules/RuleSet.h"

#include "DeveloperFixtures.h"
#include "tests/QtSupport/QtTestApp.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using namespace test;
using Control = DeveloperReviewState::Kind;
using Status = DeveloperStatus::Kind;

// Made at the top of a test for its constructor's effects. The locale decides the grouping in
// "1,234" and the decimal point in "1.5 MB". It isn't restored afterwards, so each test that needs
// it makes its own and doesn't lean on the order in which tests run.
struct English {
    English() {
        testApplication();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
};

// Leaves the anchor, inventory and usage unset. Tests pass no entries when the item is unreadable
// or when only its rule matters.
DeveloperItem withEntries(CleanupRule made, std::vector<DeveloperEntry> entries) {
    DeveloperItem item;
    item.rule = SharedRule(std::move(made));
    item.entries = std::move(entries);
    return item;
}

// Collects one row as a map from role name to value, much as a view's delegate sees it. A name
// that isn't a role reads as an empty string, false or zero, so checks for empty values must spell
// the role exactly.
QVariantMap row(const RowListModel& model, int index) {
    QVariantMap map;
    const auto names = model.roleNames();
    for (auto it = names.begin(); it != names.end(); ++it)
        map.insert(QString::fromLatin1(it.value()), model.data(model.index(index), it.key()));
    return map;
}

TEST(DeveloperLook, SizeBarsKeepASliverAndNothingBelowOneByte) {
    struct Case {
        std::int64_t bytes;
        std::int64_t largest;
        double width;
    };
    // One byte of four billion would get a width far below 1, so it is raised to 3, while zero
    // bytes stay at 0. A largest of 0 gives 0 instead of dividing by it. Otherwise the width is
    // proportional: 50 of 100 in a width of 100 is 50.
    const Case cases[] = {{0, 0, 0},     {0, 100, 0},    {5, 0, 0}, {1, 4'000'000'000, 3},
                          {50, 100, 50}, {100, 100, 100}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(DeveloperLook::barWidth(c.bytes, c.largest, 100), c.width)
            << c.bytes << "/" << c.largest;
}

TEST(DeveloperLook, EveryStatusHasItsTextsSymbolAndRamp) {
    English english;
    struct Case {
        // Empty for an item that could not be read, which has no status at all.
        std::optional<DeveloperStatus> status;
        const char* text;
        const char* shortText;
        const char* symbol;
        const char* ramp;
    };
    // Some statuses share a symbol and ramp: keep, manage and unreadable all use a neutral lock,
    // so their texts have to tell them apart. The application's name goes into the long text only;
    // the short one stays "Manage".
    const Case cases[] = {
        {DeveloperStatus::of(Status::safe), "Safe to clean", "Safe", "checkmark", "success"},
        {DeveloperStatus::of(Status::check), "Check first", "Check", "exclamationmark", "warning"},
        {DeveloperStatus::of(Status::keep), "Keep", "Keep", "lock.fill", "neutral"},
        {DeveloperStatus::of(Status::inUse), "In use", "In use", "clock.fill", "neutral"},
        {DeveloperStatus::of(Status::unchecked), "Could not be checked", "Unknown", "questionmark",
         "neutral"},
        {DeveloperStatus::of(Status::recent), "Changed recently: kept for now", "Recent", "clock.fill",
         "neutral"},
        {DeveloperStatus::manage("Android Studio"), "Manage in Android Studio", "Manage", "lock.fill",
         "neutral"},
        {std::nullopt, "Could not be read", "Unreadable", "lock.fill", "neutral"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QVariantMap map = DeveloperLook::statusMap(c.status);
        EXPECT_EQ(map["text"].toString(), c.text);
        EXPECT_EQ(map["shortText"].toString(), c.shortText);
        EXPECT_EQ(map["symbol"].toString(), c.symbol);
        EXPECT_EQ(map["ramp"].toString(), c.ramp);
    }
}

TEST(DeveloperLook, ReviewControlLooksLabelsAndHints) {
    English english;
    const ToolProblem missing{ToolProblem::Kind::notFound, "npm", {}};
    struct Case {
        DeveloperReviewState state;
        // The label passed in, which may be empty; the spoken column is the label that comes out.
        QString label;
        const char* look;
        const char* spoken;
        const char* hint;
        bool hasToolTip;
    };
    // With no label passed, both add looks fall back to "Add to Review", and the one-way look puts
    // its warning in the hint. A label that already says "can't be put back" replaces the fallback
    // and leaves the hint empty, so the warning isn't spoken twice.
    const Case cases[] = {
        {DeveloperReviewState::unavailable(missing), {}, "problem", "", "", true},
        {DeveloperReviewState::of(Control::none), {}, "placeholder", "", "", false},
        {DeveloperReviewState::of(Control::checkingTool), {}, "checking", "Checking its tool", "", true},
        {DeveloperReviewState::of(Control::inReview), {}, "inReview", "", "", false},
        {DeveloperReviewState::of(Control::adding), {}, "adding", "", "", false},
        {DeveloperReviewState::of(Control::add), {}, "add", "Add to Review", "", false},
        {DeveloperReviewState::of(Control::addOneWay),
         {},
         "addOneWay",
         "Add to Review",
         "It can't be put back.",
         true},
        {DeveloperReviewState::of(Control::addOneWay), "Add 3 images to Review, can't be put back",
         "addOneWay", "Add 3 images to Review, can't be put back", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.look);
        const QVariantMap map = DeveloperLook::reviewControl(c.state, c.label);
        EXPECT_EQ(map["look"].toString(), c.look);
        EXPECT_EQ(map["label"].toString(), c.spoken);
        EXPECT_EQ(map["hint"].toString(), c.hint);
        // Compares just whether there is a tooltip, not its wording.
        EXPECT_EQ(!map["toolTip"].toString().isEmpty(), c.hasToolTip);
    }
    // The text is made from the problem's kind and the tool name it carries.
    EXPECT_EQ(
        DeveloperLook::reviewControl(DeveloperReviewState::unavailable(missing), {})["problem"].toString(),
        "npm not found");
}

TEST(DeveloperLook, RowSubtitleStatusAndSize) {
    English english;
    const Date now = at(kNow);
    DeveloperItem unreadable = withEntries(rule("android.gradle-cache"), {});
    unreadable.isUnreadable = true;
    DeveloperItem loading = anchored(objectRule("docker.unused-image", ToolObjectKind::dockerImage), {},
                                     ToolInventoryState::loading());
    // The second image has a blocked reason, so it can't be added. That is why the review label
    // checked at the end counts 1 image although two are listed.
    std::vector<DeveloperObject> images = {object(ToolObjectKind::dockerImage, "a", 2'000'000),
                                           object(ToolObjectKind::dockerImage, "b", 5, {}, "inUse")};
    DeveloperItem listed =
        anchored(objectRule("docker.unused-image", ToolObjectKind::dockerImage), images, listedState(images));
    // Five hours after now, as a clock set back could leave it. The age is held at zero rather
    // than going negative.
    const DeveloperItem future =
        withEntries(rule("node.npm-cache"), {entry("/h/.npm", 10, now + std::chrono::hours(5))});
    // 15 days are two full weeks and a day, and the age is rounded down to "2 weeks ago".
    const DeveloperItem twoWeeks =
        withEntries(rule("node.npm-cache"), {entry("/h/.npm", 10, now - std::chrono::hours(24 * 15))});
    CleanupRule starred = rule("node.npm-cache");
    starred.paths = {"~/.cache/yarn/*"};
    const DeveloperItem oneOfMany =
        withEntries(starred, {entry("/h/.cache/yarn/v6", 10, now - std::chrono::hours(30))});
    // The same store under two rules. Cleaned by its tool, the size is an upper bound and is shown
    // with a "≤" sign and a tooltip; moved to the Trash, it is the plain size without either.
    DeveloperItem pnpmTool =
        withEntries(rule("node.pnpm-store", Risk::low, Confidence::high, RuleAction::toolCommand),
                    {entry("/h/.local/share/pnpm/store", 1'500'000)});
    DeveloperItem pnpmTrash =
        withEntries(rule("node.pnpm-store"), {entry("/h/.local/share/pnpm/store", 1'500'000)});

    struct Case {
        const char* name;
        DeveloperItem item;
        QString subtitle;
        QString size;
        bool showsSize;
    };
    // The two anchored rows take their expected subtitle from the function itself, so what they
    // pin down is the size text and whether it shows. The loading subtitle is checked after the
    // loop for not being empty.
    const Case cases[] = {
        {"unreadable without anchor", unreadable, "Could not be read", "", false},
        {"anchored and loading", loading, DeveloperLook::subtitle(loading, now), "", false},
        {"listed objects", listed, DeveloperLook::subtitle(listed, now), "2 MB", true},
        {"a future date reads now", future, "0 seconds ago", "10 bytes", true},
        {"one entry", twoWeeks, "2 weeks ago", "10 bytes", true},
        {"count form for /*", oneOfMany, "1 item, 1 day ago", "10 bytes", true},
        {"pnpm under its tool", pnpmTool, "0 seconds ago", QStringLiteral("\u2264 1.5 MB"), true},
        {"pnpm to the Trash", pnpmTrash, "0 seconds ago", "1.5 MB", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeveloperLook::subtitle(c.item, now), c.subtitle);
        EXPECT_EQ(DeveloperLook::sizeText(c.item), c.size);
        EXPECT_EQ(DeveloperLook::showsSize(c.item), c.showsSize);
    }
    EXPECT_FALSE(DeveloperLook::subtitle(loading, now).isEmpty());
    // No status is the value that statusMap turns into "Could not be read".
    EXPECT_EQ(DeveloperLook::rowStatus(unreadable), std::nullopt);
    EXPECT_FALSE(DeveloperLook::sizeToolTip(pnpmTool).isEmpty());
    EXPECT_TRUE(DeveloperLook::sizeToolTip(pnpmTrash).isEmpty());
    EXPECT_EQ(DeveloperLook::reviewLabel(listed), "Add 1 image to Review, can't be put back");
    // Empty means there is no special label, and reviewControl then falls back to "Add to Review".
    EXPECT_EQ(DeveloperLook::reviewLabel(twoWeeks), "");
}

// Makes the node_modules entry of a project, so "/w/a" gives the path "/w/a/node_modules" and the
// project name "a". Passing nullopt for days leaves out the match, and with it the inactivity
// span. The match is marked inactive in either case; a test sets the usage of the item itself.
DeveloperEntry projectEntry(const std::string& project, std::int64_t size, Date modified,
                            std::optional<std::int64_t> days = 90) {
    DeveloperEntry made = entry(project + "/node_modules", size, modified);
    made.projectName = project.substr(project.rfind('/') + 1);
    if (days) {
        RuleMatch match;
        match.project = ProjectMatch::make(NodeID::none(), project, modified, *days, ProjectUsage::inactive);
        made.match = match;
    }
    return made;
}

TEST(DeveloperLook, DetailTextsChipsAndProjects) {
    English english;
    const Date now = at(kNow);
    CleanupRule modules = rule("node.project-modules");
    modules.impact = "Reinstall with npm install.";
    modules.regenerable = true;
    // The 60 days stored in the entry's match must turn up in the reason. An active item gets no
    // impact text, since its packages are not suggested for cleaning.
    DeveloperItem inUse = withEntries(modules, {projectEntry("/w/a", 5, now, 60)});
    inUse.usage = ProjectUsage::active;
    // With no match to read the span from, the reason falls back to 90 days.
    DeveloperItem inactiveNoMatch = withEntries(modules, {projectEntry("/w/a", 5, now, std::nullopt)});
    inactiveNoMatch.usage = ProjectUsage::inactive;
    EXPECT_EQ(DeveloperLook::impactText(inUse), "");
    EXPECT_EQ(DeveloperLook::usageReason(inUse),
              "Changed in the last 60 days, so these packages are kept and never suggested.");
    EXPECT_EQ(DeveloperLook::usageReason(inactiveNoMatch),
              "Nothing outside node_modules and .git changed for 90 days.");
    EXPECT_EQ(DeveloperLook::impactText(inactiveNoMatch), "Reinstall with npm install.");
    // Docker Engine's objects keep no disk image; Docker Desktop's live inside one.
    CleanupRule images = objectRule("docker.unused-image", ToolObjectKind::dockerImage);
    // Two sentences: the first holds for any engine, the second only for Docker Desktop. For an
    // engine image the second is replaced by "The space comes back to the disk."
    images.impact = "Pulled again when needed. The space comes back inside Docker's disk image, which "
                    "shrinks only when Docker releases it.";
    DeveloperObject engineImage = object(ToolObjectKind::dockerImage, "a", 10);
    engineImage.object.context = "default";
    // Copied from the engine image, so the two differ in their context alone, and the context must
    // decide the impact text.
    DeveloperObject desktopImage = engineImage;
    desktopImage.object.context = "desktop-linux";
    EXPECT_EQ(DeveloperLook::impactText(anchored(images, {engineImage})),
              "Pulled again when needed. The space comes back to the disk.");
    EXPECT_EQ(DeveloperLook::impactText(anchored(images, {desktopImage})),
              QString::fromStdString(images.impact));
    // Neither usage nor entries are set, so there is no reason to give.
    EXPECT_EQ(DeveloperLook::usageReason(withEntries(modules, {})), "");

    // Chips are read from the rule here, so the item needs no entries.
    const auto chipTexts = [](const CleanupRule& made) {
        QStringList texts;
        for (const QVariant& chip : DeveloperLook::chips(withEntries(made, {})))
            texts << chip.toMap()["text"].toString();
        return texts;
    };
    // This rule isn't marked regenerable and is cleaned by a tool, which gives one chip for each
    // fact. The modules rule is regenerable and goes to the Trash, so it has "Comes back" and
    // nothing about being put back.
    CleanupRule tool = rule("node.npm-cache", Risk::low, Confidence::high, RuleAction::toolCommand);
    EXPECT_EQ(chipTexts(modules), QStringList{"Comes back"});
    EXPECT_EQ(chipTexts(tool), (QStringList{"Can't be recreated", "Can't be put back"}));
    // Naming the command adds a third chip, placed last.
    tool.command = "npm cache clean --force";
    EXPECT_EQ(chipTexts(tool).size(), 3);
    EXPECT_EQ(chipTexts(tool).last(), "Cleaned by npm cache clean --force");

    // Two projects fit on lines of their own, with no summary.
    const DeveloperItem two =
        withEntries(modules, {projectEntry("/w/a", 5, now), projectEntry("/w/b", 3, now)});
    EXPECT_EQ(DeveloperLook::projectLines(two, now).size(), 2);
    // With three projects the first two keep their lines and the third line sums up the rest. Here
    // the rest is one project, so the line shows that project's date and its 1 byte.
    const DeveloperItem three =
        withEntries(modules, {projectEntry("/w/a", 5, now), projectEntry("/w/b", 3, now),
                              projectEntry("/w/c", 1, now - std::chrono::hours(24 * 15))});
    const QVariantList lines = DeveloperLook::projectLines(three, now);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2].toMap()["name"].toString(), "1 more project");
    EXPECT_EQ(lines[2].toMap()["date"].toString(), "2 weeks ago");
    EXPECT_EQ(lines[2].toMap()["size"].toString(), "1 byte");
}

TEST(DeveloperLook, ObjectLinesStopAtTwentyWithASummaryNeverDimmed) {
    English english;
    // Builds an item with count images, all blocked as in use so that their lines are dimmed.
    // Without sized, the images have no known size, which is not the same as a size of zero.
    const auto item = [](int count, bool sized) {
        std::vector<DeveloperObject> objects;
        for (int i = 0; i < count; ++i)
            objects.push_back(object(ToolObjectKind::dockerImage, "i" + std::to_string(i),
                                     sized ? std::optional<std::int64_t>(1'000) : std::nullopt, {}, "inUse"));
        return anchored(objectRule("docker.unused-image", ToolObjectKind::dockerImage), objects,
                        listedState(objects));
    };
    // Exactly twenty objects need no summary line.
    EXPECT_EQ(DeveloperLook::objectLines(item(20, true)).size(), 20);
    // One more than the limit gives twenty object lines and a summary at index 20 for the
    // remaining image of 1,000 bytes. The summary isn't dimmed although the image it stands for
    // is.
    const QVariantList lines = DeveloperLook::objectLines(item(21, true));
    ASSERT_EQ(lines.size(), 21);
    EXPECT_TRUE(lines[0].toMap()["dimmed"].toBool());
    EXPECT_EQ(lines[20].toMap()["name"].toString(), "1 more");
    EXPECT_EQ(lines[20].toMap()["size"].toString(), SizeTexts::formatBytes(1'000));
    EXPECT_FALSE(lines[20].toMap()["dimmed"].toBool());
    // An object of unknown size shows no size text, but the summary adds up its two unsized images
    // to "0 bytes".
    const QVariantList unsized = DeveloperLook::objectLines(item(22, false));
    EXPECT_EQ(unsized[0].toMap()["size"].toString(), "");
    EXPECT_EQ(unsized[20].toMap()["size"].toString(), "0 bytes");
    EXPECT_TRUE(DeveloperLook::objectLines(item(0, true)).isEmpty());
}

TEST(DeveloperLook, FactsAndTints) {
    English english;
    // A tool-cleaned pnpm store has just an upper bound for its size, so the figure for its class
    // starts with "Up to ".
    DeveloperItem pnpm =
        withEntries(rule("node.pnpm-store", Risk::low, Confidence::high, RuleAction::toolCommand),
                    {entry("/s", 2'000'000)});
    const std::vector<DeveloperTool> tools{DeveloperTool{"node", {pnpm}, false}};
    EXPECT_TRUE(DeveloperLook::figureText(DeveloperClass::safe, tools).startsWith("Up to "));
    // No item falls in this class, and the figure reads zero rather than being empty.
    EXPECT_EQ(DeveloperLook::figureText(DeveloperClass::check, tools), "0 bytes");
    EXPECT_EQ(DeveloperLook::toolCountText(1234), "1,234");
    // A tool tinted by its rules whose rules carry no category is neutral.
    EXPECT_EQ(DeveloperLook::toolTint("node", std::nullopt), "");
    EXPECT_EQ(DeveloperLook::toolTint("node", DataCategory::developer), "developer");
}

TEST(DeveloperToolListPresenter, RowsAbsentLinesAndSelection) {
    English english;
    DeveloperToolListPresenter list;
    // Empty inputs must give two empty models, not missing ones, as the count is read straight
    // away.
    list.setInputs({}, {}, std::nullopt);
    EXPECT_EQ(list.rows()->count(), 0);
    EXPECT_EQ(list.absentRows()->count(), 0);

    // The three tools cover an empty cache, one that can't be read and one of 4 GB. The last is
    // above the range of a 32-bit integer, so the largest value must reach the view through a
    // wider type.
    DeveloperItem zero = withEntries(rule("node.npm-cache"), {entry("/a", 0)});
    DeveloperItem locked = withEntries(rule("android.gradle-cache"), {});
    locked.isUnreadable = true;
    DeveloperItem big = withEntries(rule("rust.cargo-cache"), {entry("/b", 4'000'000'000)});
    // The second argument lists the absent tools, whose order fixes the indexes used below: xcode
    // 0, docker 1, llm 2. The last one is the selected tool.
    list.setInputs({DeveloperTool{"node", {zero}, false}, DeveloperTool{"android", {locked}, true},
                    DeveloperTool{"rust", {big}, false}},
                   {"xcode", "docker", "llm"}, "python");
    ASSERT_EQ(list.rows()->count(), 3);
    EXPECT_EQ(row(*list.rows(), 0)["sizeText"].toString(), "0 bytes");
    EXPECT_TRUE(row(*list.rows(), 1)["isLocked"].toBool());
    EXPECT_EQ(row(*list.rows(), 2)["largest"].toDouble(), 4'000'000'000.0);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(row(*list.rows(), i)["selected"].toBool()); // "python" is not listed
    // Nothing answers: every tool with applications reads "Not installed"; one found reads "Not found".
    EXPECT_EQ(row(*list.absentRows(), 0)["status"].toString(), "Not installed");
    // Set after the rows were filled, so the presenter must refresh them. Only docker is reported
    // as installed, and xcode keeps its old text.
    list.setIsInstalled([](const std::string& ecosystem) { return ecosystem == "docker"; });
    EXPECT_EQ(row(*list.absentRows(), 1)["status"].toString(), "Not found");
    EXPECT_EQ(row(*list.absentRows(), 0)["status"].toString(), "Not installed");
    // Icons: a tool whose identifier names an application shows its icon, the others their symbol.
    EXPECT_EQ(row(*list.absentRows(), 1)["iconSource"].toString(), "");
    // The two identifiers land in different models: docker-desktop gives the absent docker row its
    // icon, and the Android Studio one the listed android row. Rows with no matching identifier
    // keep an empty source.
    list.setApplications({"docker-desktop", "com.google.android.studio"});
    EXPECT_EQ(row(*list.absentRows(), 1)["iconSource"].toString(),
              FileIconProvider::applicationSource("docker-desktop"));
    EXPECT_EQ(row(*list.absentRows(), 0)["iconSource"].toString(), "");
    EXPECT_EQ(row(*list.rows(), 1)["iconSource"].toString(),
              FileIconProvider::applicationSource("com.google.android.studio"));
    EXPECT_EQ(row(*list.rows(), 0)["iconSource"].toString(), "");
}

TEST(DeveloperCardPresenter, RowsDetailAndActions) {
    English english;
    // The callbacks below capture these two by reference, so they are declared before the card and
    // outlive it.
    std::vector<std::string> added;
    std::vector<std::string> revealed;
    DeveloperCardPresenter card(
        {.reviewState = [](const DeveloperItem&) { return DeveloperReviewState::of(Control::add); },
         .addToReview = [&](const DeveloperItem& item) { added.push_back(item.id()); },
         .reveal = [&](const std::vector<std::string>& paths) { revealed = paths; },
         .now = [] { return at(kNow); }});
    // No tool has been set yet, so there is nothing to reveal.
    EXPECT_FALSE(card.canReveal());
    DeveloperItem cache = withEntries(rule("node.npm-cache"), {entry("/h/.npm", 300)});
    DeveloperItem unreadable = withEntries(rule("node.yarn-cache"), {});
    unreadable.isUnreadable = true;
    card.setTool(DeveloperTool{"node", {cache, unreadable}, false});
    ASSERT_EQ(card.items()->count(), 2);
    EXPECT_TRUE(card.hasUnreadable());
    // An unreadable item alone doesn't make the card ask for permission; the tool's own flag is
    // false here.
    EXPECT_FALSE(card.needsPermission());
    EXPECT_EQ(card.sharedSpaceNote(), "");
    EXPECT_EQ(row(*card.items(), 0)["review"].toMap()["look"].toString(), "add");
    EXPECT_TRUE(row(*card.items(), 1)["isLocked"].toBool());
    // The rule goes to the Trash and isn't marked regenerable, which leaves the single chip "Can't
    // be recreated".
    EXPECT_EQ(card.detail(0)["chips"].toList().size(), 1);
    // An index past the two rows gives an empty map, and add(5) below is ignored in the same way,
    // so one id is recorded.
    EXPECT_TRUE(card.detail(7).isEmpty());
    card.add(0);
    card.add(5);
    EXPECT_EQ(added, std::vector<std::string>{"node.npm-cache"});
    card.reveal();
    EXPECT_EQ(revealed, card.tool()->folders());
    // Without this, the comparison above would also hold if both lists were empty.
    EXPECT_FALSE(revealed.empty());
}

// A row's detail reads the rule's evidence and impact as the Review detail of the same item does:
// in this system's wording, never naming the other platform.
TEST(DeveloperCardPresenter, DetailReadsTheRulesTextsInTheLinuxWording) {
    English english;
    Texts::installLinuxWording();
    const RuleSet rules = RuleSet::builtIn("/home/ann", std::nullopt);
    // Gathers the developer rules from both tables that have a Linux wording for their evidence; a
    // null string means there is none. Each becomes an item with one entry, in the same order as
    // the card's rows.
    std::vector<DeveloperItem> items;
    for (const auto* table : {&rules.cleanupRules, &rules.objectRules})
        for (const CleanupRule& made : *table)
            if (made.module == RuleModule::developer && !Texts::linuxWording(made.evidence.c_str()).isNull())
                items.push_back(withEntries(made, {entry("/home/ann/cache", 300)}));
    const auto has = [&](const char* id) {
        return std::ranges::any_of(items, [id](const DeveloperItem& item) { return item.rule->id == id; });
    };
    // Makes sure the filter kept known rules, so the loop below can't pass by having nothing to
    // check.
    ASSERT_TRUE(has("rust.cargo-cache") && has("android.gradle-cache"));
    // The other callbacks are left unset, so the card has to fill its rows and details without
    // them.
    DeveloperCardPresenter card({.now = [] { return at(kNow); }});
    card.setTool(DeveloperTool{"tools", items, false});
    for (int i = 0; i < int(items.size()); ++i) {
        const DeveloperItem& item = items[std::size_t(i)];
        SCOPED_TRACE(item.rule->id);
        EXPECT_EQ(card.detail(i)["evidence"].toString(), Texts::linuxWording(item.rule->evidence.c_str()));
        for (const char* part : {"evidence", "impact"})
            EXPECT_FALSE(card.detail(i)[part].toString().contains("Mac")) << part;
    }
}

// Docker Desktop and Docker Engine holding the same kinds: each row is its engine's own, by key
// (so it opens alone), by name, by the note above it and by its impact, listed or not yet.
TEST(DeveloperCardPresenter, EachDockerEnginesRowsAreItsOwn) {
    English english;
    const QString diskImage =
        "The space comes back inside Docker's disk image, which shrinks only when Docker releases it.";
    CleanupRule cache = objectRule("docker.build-cache", ToolObjectKind::dockerBuildCache);
    cache.impact = ("Builds start from scratch. " + diskImage).toStdString();
    const CleanupRule images = objectRule("docker.unused-image", ToolObjectKind::dockerImage);
    // Moves an item to another engine's folder. It dereferences the anchor, so it is meant for
    // items made by anchored().
    const auto placed = [](DeveloperItem item, const char* folder) {
        item.anchor->path = folder;
        return item;
    };
    DeveloperObject engineImage = object(ToolObjectKind::dockerImage, "e1", 10);
    engineImage.object.context = "default";
    DeveloperObject desktopImage = object(ToolObjectKind::dockerImage, "d1", 10);
    desktopImage.object.context = "desktop-linux";
    // The 3,100,000 bytes of this entry are the "3.1 MB" in the disk-image note expected below.
    const DeveloperItem disk =
        withEntries(rule("docker.desktop-disk"), {entry("/h/.docker/desktop/vms/0", 3'100'000)});
    // The two caches have no objects, so their anchor's folder is all that tells their engines
    // apart. The images also carry a context.
    const DeveloperItem desktopCache = placed(anchored(cache, {}), "/h/.docker/desktop/vms");
    const DeveloperItem engineCache = placed(anchored(cache, {}), "/var/lib/docker");
    const DeveloperItem desktopImages =
        placed(anchored(images, {desktopImage}, listedState({desktopImage})), "/h/.docker/desktop/vms");
    // This folder ends in a slash and the engine cache's doesn't, yet both must count as the same
    // engine.
    const DeveloperItem engineImages =
        placed(anchored(images, {engineImage}, listedState({engineImage})), "/var/lib/docker/");
    const DeveloperTool both{"docker", {disk, desktopCache, engineCache, desktopImages, engineImages}, false};
    EXPECT_EQ(both.engines(), (std::vector<std::string>{"desktop-linux", "default"}));

    // The report keeps each engine's rows together, Docker Desktop's first.
    const DeveloperReport ordered = DeveloperReport::derive(std::nullopt, std::nullopt, {}, {both});
    ASSERT_EQ(ordered.tools.size(), 1u);
    std::vector<std::string> ids;
    for (const DeveloperItem& item : ordered.tools[0].items)
        ids.push_back(item.id());
    EXPECT_EQ(ids,
              (std::vector<std::string>{"docker.desktop-disk", "docker.build-cache", "docker.unused-image",
                                        "docker.build-cache@default", "docker.unused-image@default"}));

    DeveloperCardPresenter card({.now = [] { return at(kNow); }});
    // The card is given the ungrouped tool and keeps its order, so index 2 is Docker Engine's
    // cache here, not Docker Desktop's images as in the report above.
    card.setTool(both);
    ASSERT_EQ(card.items()->count(), 5);
    // Looks the row up at the time of the call, so it can be used again after another setTool.
    const auto role = [&](int index, const char* name) { return row(*card.items(), index)[name].toString(); };
    EXPECT_EQ(role(1, "itemID"), "docker.build-cache");
    EXPECT_EQ(role(2, "itemID"), "docker.build-cache@default");
    // The titles are equal, so the engine name is what tells the two rows apart for the reader.
    EXPECT_EQ(role(1, "title"), role(2, "title"));
    EXPECT_EQ(role(0, "engine"), ""); // the disk row names Docker Desktop in its title
    EXPECT_EQ(role(1, "engine"), "Docker Desktop");
    EXPECT_EQ(role(2, "engine"), "Docker Engine");
    EXPECT_EQ(role(4, "engine"), "Docker Engine");
    // The disk-image note stands above Docker Desktop's first row of objects, not above the card.
    EXPECT_EQ(card.sharedSpaceNote(), "");
    EXPECT_EQ(
        role(1, "note"),
        "These live inside Docker's disk image (3.1 MB). The file shrinks when Docker releases the space.");
    // Row 3 also belongs to Docker Desktop, but the note stands once, above the first of its
    // object rows.
    for (const int other : {0, 2, 3, 4})
        EXPECT_EQ(role(other, "note"), "") << other;
    // Impacts: Docker Engine keeps no disk image, whether its objects are listed yet or not.
    EXPECT_TRUE(card.detail(1)["impact"].toString().endsWith(diskImage));
    // The item has no objects yet, so the engine comes from the folder /var/lib/docker. The rule's
    // first sentence is kept and the disk-image sentence is replaced.
    EXPECT_EQ(card.detail(2)["impact"].toString(),
              "Builds start from scratch. The space comes back to the disk.");
    EXPECT_FALSE(card.detail(4)["impact"].toString().contains("disk image"));

    // Rootless Docker has its own name; one engine alone is named nowhere, and its note is the card's.
    card.setTool(DeveloperTool{
        "docker", {disk, desktopCache, placed(anchored(cache, {}), "/h/.local/share/docker")}, false});
    // Recognised by its folder, .local/share/docker in the home, as this cache has no objects
    // either.
    EXPECT_EQ(role(2, "engine"), "Rootless Docker");
    EXPECT_EQ(role(2, "itemID"), "docker.build-cache@rootless");
    // With Docker Desktop alone there is nothing to tell apart, so the note moves from the row to
    // the card and the rows drop their engine names.
    card.setTool(DeveloperTool{"docker", {disk, desktopCache, desktopImages}, false});
    EXPECT_TRUE(card.sharedSpaceNote().startsWith("These live inside Docker's disk image"));
    for (int i = 0; i < card.items()->count(); ++i) {
        EXPECT_EQ(role(i, "engine"), "") << i;
        EXPECT_EQ(role(i, "note"), "") << i;
    }
    // Docker Engine alone has no disk image, so there is no note at all. Its key keeps the
    // "@default" suffix, so a row's key doesn't depend on which other engines are present.
    card.setTool(DeveloperTool{"docker", {engineCache, engineImages}, false});
    EXPECT_EQ(card.sharedSpaceNote(), "");
    EXPECT_EQ(role(0, "engine"), "");
    EXPECT_EQ(role(0, "itemID"), "docker.build-cache@default");
}

} // namespace
} // namespace kelvarin
