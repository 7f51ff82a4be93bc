/*
 * Checks the texts and rows of a review group's detail, and the store they are read from. The
 * detail's facts are made from rules and items built here, while the list tests put items into a
 * fixture store, find their group again by item id and read the rows the list makes of it. The
 * text tests compare whole sentences, so they set the wording or the locale they depend on first.
 * The last tests build their own store from collaborators that record or return nothing, and
 * listen to what it announces.
 */
#include "Features/Resources/FileTexts.h"
#include "Features/Resources/Texts.h"
#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"
#include "Features/Review/ReviewDetailInfo.h"
#include "Features/Review/ReviewDetailList.h"
#include "Features/Review/ReviewResultLine.h"
#include "Features/Review/ReviewStore.h"
#include "Features/Review/ToolStatusText.h"
#include "Rules/BuiltinCleanupRules.h"
#include "tests/Cleanup/ReviewItemFixture.h"
#include "tests/Features/Review/ReviewTrayFixture.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/Support/HomeThroughALink.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using test::itemAt;

// Sets just the fields these tests vary; the others keep their defaults. Without a command or a
// selection the rule has neither, which the cases below tell apart from a rule that has one.
CleanupRule ruleNamed(std::string id, bool regenerable, std::optional<std::string> command = std::nullopt,
                      std::optional<RuleSelection> selection = std::nullopt) {
    CleanupRule rule;
    rule.id = std::move(id);
    rule.regenerable = regenerable;
    rule.command = std::move(command);
    rule.selection = selection;
    return rule;
}

TEST(ReviewDetailInfo, TheFirstItemSpeaksForTheGroup) {
    std::map<std::string, CleanupRule, std::less<>> cleanup{
        {"npm.cache", ruleNamed("npm.cache", true, "npm cache clean --force")},
        {"docs.old", ruleNamed("docs.old", false)},
        {"picked", ruleNamed("picked", false, std::nullopt, RuleSelection::user)},
    };
    std::map<std::string, FootprintRule, std::less<>> footprint;
    footprint.emplace("app.caches", FootprintRule("app.caches", FootprintGroup::other, "~/Library/Caches/*",
                                                  FootprintMatch::bundleID, Risk::low, true, "Caches"));

    // Every item has the same impact and evidence, so the cases differ only in rule, source and
    // confidence. The evidence has an empty text on each side of the real one, to show that empty
    // texts are dropped wherever they stand.
    const auto item = [](std::optional<std::string> ruleID, ModuleID source, Confidence confidence) {
        ReviewItem i = itemAt("/home/u/x", 1);
        i.ruleID = std::move(ruleID);
        i.source = std::move(source);
        i.confidence = confidence;
        i.impact = "Downloads it again.";
        i.evidence = {"", "Made by npm.", ""};
        return i;
    };
    struct Case {
        const char* name;
        Safety safety;
        std::vector<ReviewItem> items;
        std::optional<std::string> command;
        // Three answers: true and false come from a rule, and no value means that no rule was
        // found to answer, so nothing is claimed either way.
        std::optional<bool> comesBack;
        QString sourceName;
        QString confidenceText;
    };
    // The first two cases share the rule "npm.cache" and its command, yet only the one-way group
    // shows the command. "picked" has high confidence, but its rule's selection by the user turns
    // the text into "Your pick". A source the program has no name for, "QZ-99", reads "Cleanup",
    // and a one-way group without items still gets a source, "Developer".
    const std::vector<Case> cases{
        {"one way with a command",
         Safety::oneWay,
         {item("npm.cache", ModuleID::developer, Confidence::high)},
         "npm cache clean --force",
         true,
         "Developer",
         "High"},
        {"the command only for one way",
         Safety::safe,
         {item("npm.cache", ModuleID::systemCleanup, Confidence::medium)},
         std::nullopt,
         true,
         "System Cleanup",
         "Medium"},
        {"not recreated",
         Safety::checkFirst,
         {item("docs.old", ModuleID::largeFiles, Confidence::high)},
         std::nullopt,
         false,
         "Large Files",
         "High"},
        {"a footprint rule answers comes back",
         Safety::safe,
         {item("app.caches", ModuleID::applications, Confidence::unknown)},
         std::nullopt,
         true,
         "Applications",
         "Unknown"},
        {"no rule: no comes-back tile",
         Safety::safe,
         {item(std::nullopt, ModuleID{"QZ-99"}, Confidence::high)},
         std::nullopt,
         std::nullopt,
         "Cleanup",
         "High"},
        {"picked by hand",
         Safety::safe,
         {item("picked", ModuleID::explorer, Confidence::high)},
         std::nullopt,
         false,
         "Explorer",
         "Your pick"},
        {"no items", Safety::oneWay, {}, std::nullopt, std::nullopt, "Developer", "Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReviewGroup group;
        group.safety = c.safety;
        // These point into the case's own items, which stay in place for as long as the info is
        // made and read.
        std::vector<const ReviewItem*> items;
        for (const ReviewItem& i : c.items)
            items.push_back(&i);
        const ReviewDetailInfo info = ReviewDetailInfo::make(group, items, cleanup, footprint);
        EXPECT_EQ(info.safety, c.safety);
        EXPECT_EQ(info.command, c.command);
        EXPECT_EQ(info.comesBack, c.comesBack);
        EXPECT_EQ(info.sourceName(), c.sourceName);
        EXPECT_EQ(info.confidenceText(), c.confidenceText);
        // With no first item there is nothing to speak for the group, so the impact has no value
        // and the evidence is empty.
        if (c.items.empty()) {
            EXPECT_FALSE(info.impact);
            EXPECT_TRUE(info.evidence.empty());
        } else {
            EXPECT_EQ(info.impact, "Downloads it again.");
            EXPECT_EQ(info.evidence, std::vector<std::string>{"Made by npm."}); // empty texts left out
        }
    }
}

// The detail's rows keep their places from group to group (their keys are places, so a row's
// delegate stays and only its values change), up to the limit; the count and the paths are the
// whole group's, and a row's share is of the group's largest item.
TEST(ReviewDetailList, ListsTheGroupInPlaces) {
    test::testApplication();
    ReviewStore& store = test::fixtureReviewStore();
    QString three;
    QString one;
    for (const QVariant& group : store.groups()) {
        // A group of another size than three counts as the single one, and a later match replaces
        // an earlier one. The case with one row therefore needs the fixture's last such group to
        // hold exactly one item.
        const QString id = group.toMap().value("id").toString();
        (store.groupItems(id).size() == 3 ? three : one) = id;
    }
    ASSERT_FALSE(three.isEmpty());
    ASSERT_FALSE(one.isEmpty());
    // The role's number is used as it is as the index into a row's values, with no offset to take
    // off.
    const auto role = [](DetailItemRole r) { return std::size_t(std::to_underlying(r)); };
    struct Case {
        QString groupID;
        int limit;
        std::size_t rows;
        int count;
    };
    // A limit of 2 on three items gives two rows but still a count of 3; a limit of -1 gives all
    // three; a group that is not in the store gives no rows and a count of 0, not an error.
    const Case cases[] = {
        {three, 2, 2, 3}, {one, 40, 1, 1}, {three, -1, 3, 3}, {QStringLiteral("none"), 40, 0, 0}};
    // One list serves all the cases, so show() has to replace whatever showStandIn() and the case
    // before left in it. The last case shows this best: it follows one with three rows and must
    // end with none.
    ReviewDetailList list;
    list.showStandIn(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groupID.toStdString() + " up to " + std::to_string(c.limit));
        list.show(&store, c.groupID, c.limit);
        const auto& rows = list.rows()->rows();
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(list.count(), c.count);
        EXPECT_EQ(list.pathKeys().size(), c.count);
        // Taken over the whole group and not over the rows shown, so a row's share does not depend
        // on the limit. A group without items leaves it at 0, but then there are no rows and
        // nothing is divided by it.
        double largest = 0;
        for (const QVariant& item : store.groupItems(c.groupID))
            largest = std::max(largest, item.toMap().value("bytes").toDouble());
        const QVariantList items = store.groupItems(c.groupID);
        for (std::size_t at = 0; at < rows.size(); ++at) {
            const QVariantMap item = items.at(qsizetype(at)).toMap();
            EXPECT_EQ(rows[at].key, QString::number(at));
            EXPECT_EQ(rows[at].values[role(DetailItemRole::itemId)], item.value("id"));
            EXPECT_EQ(rows[at].values[role(DetailItemRole::name)], item.value("name"));
            EXPECT_DOUBLE_EQ(rows[at].values[role(DetailItemRole::share)].toDouble(),
                             item.value("bytes").toDouble() / largest);
            // The key is turned back into a path before it is compared, and the keys follow the
            // same order as the rows. There can be more keys than rows, so this reads only the
            // first ones.
            EXPECT_EQ(pathOfKey(list.pathKeys().at(qsizetype(at))),
                      item.value("path").toString().toStdString());
        }
    }
}

// A Docker object's detail row names its engine as its tray row does: while the list holds objects
// of two engines, whose names may be the same; with one engine, and for files, no row names one.
TEST(ReviewDetailList, DockerObjectsNameTheirEngineWhenTwoEnginesHoldObjects) {
    test::testApplication();
    ReviewStore& store = test::fixtureReviewStore();
    CleanupRule rule;
    rule.id = "fixture.docker";
    rule.risk = Risk::review;
    rule.action = RuleAction::toolCommand;
    std::uint64_t inode = 900;
    // Each object takes the next inode, so no two look like the same file. They all carry the same
    // name on purpose: only the engine can tell their rows apart.
    const auto object = [&](std::string id, std::string context) {
        ReviewItem i = itemAt("/var/lib/docker/" + id, ++inode, 1'000);
        i.ruleID = rule.id;
        i.risk = rule.risk;
        i.action = rule.action;
        i.toolObject = ToolObject{ToolObjectKind::dockerContainer, id, "kfix-stopped2", std::nullopt, {}};
        i.toolObject->context = std::move(context);
        return ReviewItem::make(i, true);
    };
    const ReviewItem engine = object("c1", "default"), rootless = object("c2", "rootless");
    // Finds the group that holds just this item, shows it in a list of its own and returns the
    // engine of its first row. On the way it checks that the name stays the plain name, without
    // the engine in it. Groups of more than one item are passed over, so the item must be alone in
    // its group.
    const auto engineOf = [&](const ReviewItem& item) {
        for (const QVariant& group : store.groups()) {
            const QString id = group.toMap().value("id").toString();
            const QVariantList items = store.groupItems(id);
            if (items.size() != 1 || items.front().toMap().value("id").toString() != item.id.text().c_str())
                continue;
            ReviewDetailList list;
            list.show(&store, id, -1);
            EXPECT_EQ(list.rows()->rows().front().values[std::to_underlying(DetailItemRole::name)].toString(),
                      item.toolObject ? "kfix-stopped2" : "x");
            return list.rows()->rows().front().values[std::to_underlying(DetailItemRole::engine)].toString();
        }
        // A null QString compares equal to an empty text, so without this failure an item whose
        // group was never found would pass the checks that expect no engine.
        ADD_FAILURE() << "no group of " << item.path();
        return QString();
    };
    // Copied out before the add below changes the list it is read from.
    const ReviewItem file = store.list().items.at(3); // "/var/lib/docker/x", a tool's folder

    // Both must have gone in: if one were refused, the list would hold a single engine and no row
    // would name one.
    ASSERT_TRUE(store.add({engine, rootless}, {rule}).added.size() == 2);
    EXPECT_EQ(engineOf(engine), "Docker Engine");
    EXPECT_EQ(engineOf(rootless), "Rootless Docker");
    EXPECT_EQ(engineOf(file), "");

    // The item itself has not changed, only its neighbour left. The engine's name depends on the
    // whole list, so it has to be worked out again when an item goes.
    store.remove(std::vector<Uuid>{rootless.id});
    EXPECT_EQ(engineOf(engine), "");
}

// $HOME reaches the home through a link: an item's row says where it lies the way the user names the
// home, not where the link leads.
TEST(ReviewDetailList, ARowNamesItsFolderAsTheUserNamesTheHome) {
    test::testApplication();
    ReviewStore& store = test::fixtureReviewStore();
    const test::HomeThroughALink home;
    const CleanupRule rule = ruleNamed("fixture.linked-home", true);
    // The item is stored under the real folder, while the row is expected to start with the name
    // that goes through the link. The two are different texts for one place, so a row that only
    // cut off the last part of the path would fail.
    ReviewItem made = itemAt(home.real + "/.cache/tool/blob", 950);
    made.ruleID = rule.id;
    const ReviewItem item = ReviewItem::make(made, true);
    ASSERT_EQ(store.add({item}, {rule}).added.size(), 1u);
    // Stays empty if no group lists the item, and the comparison at the end then fails.
    QString shown;
    for (const QVariant& group : store.groups()) {
        for (const QVariant& entry : store.groupItems(group.toMap().value("id").toString())) {
            if (entry.toMap().value("id").toString() == item.id.text().c_str())
                shown = entry.toMap().value("parentPath").toString();
        }
    }
    store.remove(std::vector<Uuid>{item.id});
    EXPECT_EQ(shown, QString::fromStdString(home.named + "/.cache/tool"));
}

TEST(ToolStatusText, ReadsTheCheckAndTheProblem) {
    using Kind = ToolProblem::Kind;
    struct Case {
        std::optional<ToolCheckState> state;
        QString text;
    };
    // The ready text names the tool's folder and shortens the home to "~": "/home/u/.nvm/bin/npm"
    // gives "~/.nvm/bin". The home only counts as a whole folder name, so "/home/user2/bin" stays
    // as it is though it begins with the same letters. For Docker that is not running, no context
    // or "desktop-linux" asks for Docker Desktop, while "default" and "rootless" ask for Docker.
    // Tool names are matched by case: "docker" gets the general sentence. An object that changed
    // in size, "1000 -> 1500", reads otherwise than one replaced under its name.
    const std::vector<Case> cases{
        {std::nullopt, "Checking its tool…"},
        {ToolCheckState::checking(), "Checking its tool…"},
        {ToolCheckState::ready({"npm", "10.2.1", "/home/u/.nvm/bin/npm"}),
         "npm 10.2.1 in ~/.nvm/bin uses this folder."},
        {ToolCheckState::ready({"Docker", "27.0.1", "/usr/bin/docker"}),
         "Docker 27.0.1 in /usr/bin uses this folder."},
        {ToolCheckState::ready({"pip", "1.0.0", "/home/user2/bin/pip"}),
         "pip 1.0.0 in /home/user2/bin uses this folder."},
        {ToolCheckState::unavailable({Kind::notFound, "Homebrew", ""}), "Homebrew not found"},
        {ToolCheckState::unavailable({Kind::unsupported, "npm", "6.0.0"}), "npm 6.0.0 not supported yet"},
        {ToolCheckState::unavailable({Kind::otherFolder, "npm", "/elsewhere"}), "npm uses another folder"},
        {ToolCheckState::unavailable({Kind::failed, "npm", "boom"}), "npm didn't answer"},
        {ToolCheckState::unavailable({Kind::notRunning, "Docker", ""}), "Start Docker Desktop"},
        {ToolCheckState::unavailable({Kind::notRunning, "Docker", "desktop-linux"}), "Start Docker Desktop"},
        {ToolCheckState::unavailable({Kind::notRunning, "Docker", "default"}), "Start Docker"},
        {ToolCheckState::unavailable({Kind::notRunning, "Docker", "rootless"}), "Start Docker"},
        {ToolCheckState::unavailable({Kind::notRunning, "Ollama", ""}), "Open Ollama"},
        {ToolCheckState::unavailable({Kind::notRunning, "docker", ""}), "docker isn't running"},
        {ToolCheckState::unavailable({Kind::objectGone, "Docker", ""}), "Docker no longer has it"},
        {ToolCheckState::unavailable({Kind::objectBlocked, "Docker", "in use"}), "Docker says it's in use"},
        {ToolCheckState::unavailable({Kind::objectChanged, "Docker", ""}),
         "Docker has another one by that name now"},
        {ToolCheckState::unavailable({Kind::objectChanged, "Docker", "1000 -> 1500"}),
         "Changed since the scan"},
        {ToolCheckState::unavailable(ToolProblem::noCommand()), "No command for this"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toolStatusText(c.state, "/home/u"), c.text) << c.text.toStdString();
}

TEST(ReviewTexts, DockerImpactsFollowTheEngineTheObjectCameFrom) {
    test::testApplication();
    // Has to come before the texts are read, since the last check looks for the Linux wording.
    Texts::installLinuxWording();
    // The result of the search is used without a check, so the ID must be one of the built-in
    // rules.
    const auto impactOf = [](std::string_view id) {
        return std::ranges::find(builtinCleanupRules(), id, &CleanupRule::id)->impact;
    };
    const std::string container = impactOf("docker.stopped-container");
    const std::string image = impactOf("docker.unused-image");
    const QString diskImage =
        "The space comes back inside Docker's disk image, which shrinks only when Docker "
        "releases it.";
    const QString disk = "The space comes back to the disk.";
    struct Case {
        const std::string* impact;
        std::optional<std::string> context;
        bool toDisk;
    };
    // An object with no context is treated as Docker Desktop's, whose space stays in the disk
    // image. Both "default" and "rootless" give it back to the disk.
    const Case cases[] = {
        {&container, std::nullopt, false}, {&container, "desktop-linux", false},
        {&container, "default", true},     {&container, "rootless", true},
        {&image, "desktop-linux", false},  {&image, "default", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.context.value_or("none"));
        const QString text = impactText(*c.impact, c.context);
        EXPECT_TRUE(text.endsWith(c.toDisk ? disk : diskImage)) << text.toStdString();
        EXPECT_FALSE(text.contains(c.toDisk ? diskImage : disk));
    }
    // The Linux wording of the image's impact still holds, with the engine's sentence.
    EXPECT_TRUE(impactText(image, "default").contains("built only on this computer"));
}

TEST(ReviewTexts, OneThingAgreesWithItsVerbAndPronouns) {
    test::testApplication();
    // The default locale belongs to the whole process, so it is set here instead of relying on the
    // test that ran before.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const char* gone = "%lld items are gone from their folders, so they left Review.";
    // The source sentence is written for many, and for one thing the noun, the verb and both
    // pronouns all change. Zero takes the plural, as the "0 items" below shows.
    EXPECT_EQ(Texts::counted(gone, 1), "1 item is gone from its folder, so it left Review.");
    EXPECT_EQ(Texts::counted(gone, 2), "2 items are gone from their folders, so they left Review.");
    EXPECT_EQ(ReviewStore::itemsText(1), "1 item");
    EXPECT_EQ(ReviewStore::itemsText(0), "0 items");
    EXPECT_EQ(ReviewStore::itemsText(1).toUpper(), "1 ITEM");
}

TEST(ReviewTexts, TheToolsLabelNamesALoneTool) {
    // One tool is named, while several tools, or none, give the general words: the label cannot
    // name a single tool in either case.
    const auto label = [](QStringList tools) {
        return ReviewResultLine::panel({}, {{"freed", 2}, {"tools", tools}}).value("toolsLabel").toString();
    };
    EXPECT_EQ(label({"Docker"}), "freed by Docker");
    EXPECT_EQ(label({"Docker", "Homebrew"}), "freed by their tools");
    EXPECT_EQ(label({}), "freed by their tools");
}

class ReviewStoreNotices : public ::testing::Test {
protected:
    ReviewStoreNotices() { test::testApplication(); }
    // Gives the store no running applications and no open files, so what runs on the machine
    // cannot change a result. A tool check only notes the item's path. The callback and the queue
    // belong to the fixture, which outlives the store each test makes.
    ReviewStore::Collaborators collaborators() {
        ReviewStore::Collaborators c;
        c.history = HistoryProvider::shared();
        c.queue = &queue;
        c.runningApps = [] { return std::vector<RunningApplication>{}; };
        c.openFiles = [] { return OpenFileSnapshot(std::vector<std::string>{}); };
        c.checkTool = [this](const ReviewItem& item) { checked.push_back(item.path()); };
        return c;
    }
    HistoryQueue queue;
    std::vector<std::string> checked;
};

TEST_F(ReviewStoreNotices, TheCountsAreNewWhenTheListIsAnnounced) {
    ReviewStore store(collaborators());
    std::vector<int> heard;
    // The count is read inside the signal, so it is right only if the store has regrouped its
    // items before it announces them. Two items without a rule make two groups, so the last count
    // heard after the add is 2, and 1 after the removal.
    QObject::connect(&store, &ReviewStore::listChanged, [&] { heard.push_back(store.groupCount()); });
    store.add({itemAt("/home/u/one", 1), itemAt("/home/u/two", 2)}, {});
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), store.groupCount());
    EXPECT_EQ(heard.back(), 2);
    store.remove({store.list().items.front().id});
    EXPECT_EQ(heard.back(), 1);
}

TEST_F(ReviewStoreNotices, ToolItemsHaveTheirToolCheckedWhenTheyArrive) {
    ReviewStore store(collaborators());
    ReviewItem tool = itemAt("/home/u/.npm/", 3);
    tool.ruleID = "npm.cache";
    tool.action = RuleAction::toolCommand;
    tool = ReviewItem::make(tool);
    ReviewItem file = itemAt("/home/u/file", 4);
    // No rules come with the items, so it is the item's own action that asks for the check. The
    // plain file is not checked, and the folder's path arrives without the slash it was given.
    store.add({tool, file}, {});
    EXPECT_EQ(checked, std::vector<std::string>{"/home/u/.npm"});
}

TEST_F(ReviewStoreNotices, KeptFromReadsTheDateNotAnObject) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ReviewStore store(collaborators());
    EXPECT_EQ(store.keptSinceText(), "");
    // Noon of 14 December 2026, UTC, in seconds since 2001.
    const double noon =
        QDateTime(QDate(2026, 12, 14), QTime(12, 0), QTimeZone::utc()).toSecsSinceEpoch() - 978307200.0;
    store.setKeptSince(noon);
    // The expected day is taken in local time, because noon UTC is already the 15th in the zones
    // farthest east. The month is December in every zone.
    const QDateTime local = store.keptSinceTime().toLocalTime();
    EXPECT_EQ(store.keptSinceText(), "Kept from " + QLocale().toString(local, u"dddd d MMM"));
    EXPECT_TRUE(store.keptSinceText().contains("Dec")) << store.keptSinceText().toStdString();
    EXPECT_FALSE(store.keptSinceText().contains("2026"));
    // A German desktop reads the day and month in English, as every other word of the program.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Read while German is the default, as the text is made when it is asked for. The default is
    // put back at once, before the checks, because later tests in the process would read it too.
    const QString german = store.keptSinceText();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(german, "Kept from " + QLocale(QLocale::English).toString(local, u"dddd d MMM"));
    EXPECT_TRUE(german.contains("Dec")) << german.toStdString();
    EXPECT_FALSE(german.contains("Dez")) << german.toStdString();
}

} // namespace
} // namespace kelvarin
