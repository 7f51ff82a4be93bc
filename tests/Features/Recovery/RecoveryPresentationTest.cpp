/*
 * Checks the words, icons and flags that Recovery shows for past cleanups, from day titles to the
 * alert about a restore conflict. Most tests build HistoryItem values in memory, then either group
 * them with RecoveryRow::rows and pass a row through rowView and listRow, or put them in a
 * RecoveryEntry and read the finished rows, note and totals from entryView. List rows carry their
 * values by position, so a RecoveryRowRole's number serves as the index. Time, locale, time zone
 * and home come from a fixed context, which keeps the expected strings the same on every machine.
 * One test makes real files and folders, because the icon it checks depends on what lies on disk.
 */
#include "Features/Recovery/RecoveryPresentation.h"

#include "Cleanup/TrashCopyTie.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvarin {
namespace {

// The result is 799'977'600, which is exactly 9'259 days of 86'400 seconds counted from 2001-01-01
// UTC. Being a whole number of days is what makes it a midnight in the UTC zone that at() sets, so
// offsets from it read directly as clock times: midnight + 3'600 is 1:00 AM.
constexpr double midnight = 800'000'000.0 - 22'400.0; // 2026-05-09 00:00 UTC in the history's seconds

// The home given here is the one that the items' paths start with, so a path under /home/u is
// expected with a tilde. A test that needs another locale copies the context and changes that
// field.
RecoveryTextContext at(double now) {
    return RecoveryTextContext{.now = now, .locale = "en_US", .timeZone = "UTC", .home = "/home/u"};
}

// Makes an item as a move to the Trash would leave it. A test about a tool's command has to undo
// that by setting the action to toolCommand and resetting trashPath. The random id keeps items
// apart even when a test gives several of them the same path.
HistoryItem item(ItemStatus status, std::string path, std::optional<std::string> reason = std::nullopt) {
    HistoryItem item;
    item.id = Uuid::random();
    item.originalPath = std::move(path);
    item.trashPath = "/t/x";
    item.identity = FileIdentity{"V", 1, 10, 0};
    item.status = status;
    item.action = "moveToTrash";
    item.reason = std::move(reason);
    return item;
}

// The clock stands at 00:01 on May 9, where calendar days and elapsed hours disagree.
TEST(RecoveryTexts, DayTitlesCountCalendarDays) {
    const RecoveryTextContext context = at(midnight + 60);
    EXPECT_EQ(RecoveryTexts::dayTitle(midnight + 30, context), "Today");
    EXPECT_EQ(RecoveryTexts::dayTitle(midnight - 60, context), "Yesterday"); // 23:59, two minutes ago
    // This is 23:59 on May 7, 24 hours and 2 minutes before now. Counting elapsed days would give
    // one and say Yesterday, but two midnights lie between, so the date is shown.
    EXPECT_EQ(RecoveryTexts::dayTitle(midnight - 86'400 - 60, context), "May 7");
    // The escape is a narrow no-break space, which the en_US time format puts before AM and PM. An
    // ordinary space in the expected text would fail the comparison.
    EXPECT_EQ(RecoveryTexts::dayAndTime(midnight - 60, context), "Yesterday, 11:59\u202fPM");
    RecoveryTextContext british = context;
    british.locale = "en_GB";
    EXPECT_EQ(RecoveryTexts::dayTitle(midnight - 2 * 86'400, british), "7 May");
    // 13:00 is still ahead of the context's 00:01, so the title goes by the calendar day even for
    // a time later than now. The British locale also switches to the 24-hour clock.
    EXPECT_EQ(RecoveryTexts::dayAndTime(midnight + 13 * 3'600, british), "Today, 13:00");
}

// The mixed cases fix which outcome wins. One restored, one trashed and one deleted item read as 1
// of 3 put back, with the deleted one in the total. Once nothing is left in the Trash, a deleted
// or tool-cleaned item outweighs a restored one: deleted plus restored gives Deleted permanently,
// not 1 of 2 put back.
TEST(RecoveryTexts, SummaryByNodeThenOutcome) {
    struct Case {
        const char* name;
        std::vector<ItemStatus> statuses;
        const char* summary;
    };
    const Case cases[] = {
        {"all in the Trash gives the time", {ItemStatus::trashed}, "1:00\u202fAM"},
        {"partly counts the deleted among the moved",
         {ItemStatus::restored, ItemStatus::trashed, ItemStatus::deleted},
         "1 of 3 put back"},
        {"deleted", {ItemStatus::deleted, ItemStatus::restored}, "Deleted permanently"},
        {"emptied", {ItemStatus::unavailable}, "Trash emptied"},
        {"put back", {ItemStatus::restored}, "Put back"},
        {"cleaned for good", {ItemStatus::cleanedByTool, ItemStatus::restored}, "Cleaned for good"},
        {"nothing moved", {ItemStatus::failed}, "Nothing moved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecoveryEntry entry;
        // The session starts at 1:00 and is viewed at 2:00, so the time expected in the first case
        // can only come from the session's start and not from the context's now.
        entry.session.startedAt = midnight + 3'600;
        for (ItemStatus status : c.statuses)
            entry.items.push_back(item(status, "/home/u/f"));
        EXPECT_EQ(RecoveryTexts::summary(entry, at(midnight + 7'200)), c.summary);
    }
}

TEST(RecoveryTexts, DetailAndHelpOfPaths) {
    EXPECT_EQ(RecoveryTexts::detail({}, "/home/u"), "");
    EXPECT_EQ(RecoveryTexts::detail({"/home/u/Downloads/a.iso"}, "/home/u"), "~/Downloads/a.iso");
    // The home is matched as a whole folder name. /home/u2 begins with the same letters as /home/u
    // but is another user's folder, and must not turn into ~2/a.
    EXPECT_EQ(RecoveryTexts::detail({"/home/u2/a"}, "/home/u"), "/home/u2/a");
    EXPECT_EQ(RecoveryTexts::detail({"/a", "/b", "/c"}, "/home/u"), "3 items");
    EXPECT_EQ(RecoveryTexts::help({"/home/u/a", "/b", "/c"}, "/home/u"), "~/a\n/b\n/c");

    // The help text is cut at 20 paths. Of these 25, file0 to file19 are listed in their given
    // order and file20 to file24 are dropped, with no closing line to count them.
    std::vector<std::string> many;
    for (int i = 0; i < 25; ++i)
        many.push_back("/home/u/file" + std::to_string(i));
    const QStringList lines = RecoveryTexts::help(many, "/home/u").split('\n');
    ASSERT_EQ(lines.size(), 20);
    EXPECT_EQ(lines.front(), "~/file0");
    EXPECT_EQ(lines.back(), "~/file19");
}

// The five rows have the same path and the same reason code, so whether the reason appears has to
// follow from the status and action. A recorded reason is therefore not enough for it to be shown:
// a trashed or emptied item keeps its code but its row stays silent.
TEST(RecoveryTexts, ReasonShowsOnlyWhereTheFolderOrTrashNeedsALook) {
    struct Case {
        ItemStatus status;
        const char* action;
        bool shows;
    };
    const Case cases[] = {
        {ItemStatus::failed, "moveToTrash", true},       // not moved
        {ItemStatus::unknown, "toolCommand", true},      // check the folder
        {ItemStatus::deleting, "moveToTrash", true},     // check the Trash
        {ItemStatus::trashed, "moveToTrash", false},     // in the Trash
        {ItemStatus::unavailable, "moveToTrash", false}, // emptied
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name(c.status)));
        HistoryItem one = item(c.status, "/home/u/f", "trashCopyMissing");
        one.action = c.action;
        const auto rows = RecoveryRow::rows({one});
        // An assertion that ends the test is needed here, since rows[0] is read next and would be
        // out of bounds on an empty result.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(!RecoveryTexts::rowView(rows[0], "/home/u").reasonText.isEmpty(), c.shows);
    }
}

// An object its tool holds in a folder the user cannot open (Docker Engine's, under root's own) is
// looked for through its tool: the row of a command whose end is unknown names the tool. Every other
// tool object (Docker Desktop's, rootless Docker's, Homebrew's, Ollama's), a cache and a simulator
// device keep the advice to check the folder.
TEST(RecoveryTexts, AnObjectInAFolderTheUserCannotOpenIsCheckedInItsTool) {
    // The object's last field names the Docker context and settles the advice: default leads to
    // Check Docker, while desktop-linux, rootless and a missing context lead to Check the folder.
    // The cancelled case shows that the state and the reason are worded separately, as its reason
    // gives no advice but its state still names Docker.
    struct Case {
        const char* name;
        const char* rule;
        // A case that leaves this out gets an empty optional, as the npm cache does: it has a rule
        // but no object that a tool could be asked about.
        std::optional<HistoryObject> object;
        const char* reason;
        const char* state;
        const char* reasonText;
    };
    const Case cases[] = {
        {.name = "a Docker volume stopped while its tool ran",
         .rule = "docker.unused-volume",
         .object = HistoryObject{"dockerVolume", "web_db", "web_db", "default"},
         .reason = "cancelled",
         .state = "Check Docker",
         .reasonText = "Stopped before this one"},
        {.name = "a Docker image whose tool took too long",
         .rule = "docker.unused-image",
         .object = HistoryObject{"dockerImage", "0123456789ab", "web", "default"},
         .reason = "toolTimedOut",
         .state = "Check Docker",
         .reasonText = "Its tool took too long. Check Docker."},
        {.name = "a Docker Desktop image interrupted",
         .rule = "docker.unused-image",
         .object = HistoryObject{"dockerImage", "0123456789ab", "web", "desktop-linux"},
         .reason = "interruptedToolCommand",
         .state = "Check the folder",
         .reasonText = "Interrupted. Check the folder."},
        {.name = "a Docker volume saved before engines were told apart, Docker Desktop's",
         .rule = "docker.unused-volume",
         .object = HistoryObject{"dockerVolume", "web_db", "web_db"},
         .reason = "toolTimedOut",
         .state = "Check the folder",
         .reasonText = "Its tool took too long. Check the folder."},
        {.name = "a rootless Docker container whose tool took too long",
         .rule = "docker.stopped-container",
         .object = HistoryObject{"dockerContainer", "c1", "web", "rootless"},
         .reason = "toolTimedOut",
         .state = "Check the folder",
         .reasonText = "Its tool took too long. Check the folder."},
        {.name = "a Docker Engine container interrupted",
         .rule = "docker.stopped-container",
         .object = HistoryObject{"dockerContainer", "c2", "web", "default"},
         .reason = "interruptedToolCommand",
         .state = "Check Docker",
         .reasonText = "Interrupted. Check Docker."},
        {.name = "a Homebrew formula whose tool took too long",
         .rule = "homebrew.old-versions",
         .object = HistoryObject{"homebrewFormula", "wget", "wget"},
         .reason = "toolTimedOut",
         .state = "Check the folder",
         .reasonText = "Its tool took too long. Check the folder."},
        {.name = "an Ollama model interrupted",
         .rule = "llm.ollama-model",
         .object = HistoryObject{"ollamaModel", "llama3:8b", "llama3:8b"},
         .reason = "interruptedToolCommand",
         .state = "Check the folder",
         .reasonText = "Interrupted. Check the folder."},
        {.name = "a cache its tool empties in the user's own folder",
         .rule = "node.npm-cache",
         .reason = "toolTimedOut",
         .state = "Check the folder",
         .reasonText = "Its tool took too long. Check the folder."},
        {.name = "a simulator device, a folder of its own",
         .rule = "xcode.simulators",
         .object = HistoryObject{"simulatorDevice", "0A1B2C3D-0000-0000-0000-000000000000", "iPhone"},
         .reason = "interruptedToolCommand",
         .state = "Check the folder",
         .reasonText = "Interrupted. Check the folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets the same path, even the npm cache and the simulator device. Rows that
        // differ in their advice therefore cannot owe it to the path; the rule and the object have
        // to decide.
        HistoryItem one = item(ItemStatus::unknown, "/var/lib/docker", c.reason);
        one.action = "toolCommand";
        one.trashPath.reset();
        one.ruleID = c.rule;
        one.object = c.object;
        const auto rows = RecoveryRow::rows({one});
        ASSERT_EQ(rows.size(), 1u);
        const RecoveryRowView view = RecoveryTexts::rowView(rows[0], "/home/u");
        EXPECT_EQ(view.stateText, c.state);
        EXPECT_EQ(view.reasonText, c.reasonText);
        const RowListModel::Row row = RecoveryTexts::listRow(view);
        // Reads the text again from the list row, to make sure that listRow puts it in the slot of
        // its role and not just that rowView worded it correctly.
        EXPECT_EQ(row.values[qsizetype(std::to_underlying(RecoveryRowRole::stateText))].toString(), c.state);
    }
}

// Two engines may hold objects of one name: while a session's rows hold Docker objects of more
// than one engine, each Docker row names its engine; with one engine, or for any other row, none.
TEST(RecoveryTexts, DockerRowsNameTheirEngineWhenTwoEnginesHoldObjects) {
    // The objects share one title, path and rule whatever their kind, so kind and context are what
    // can make their rows differ. The shared title is also the situation that calls for an engine
    // name.
    const auto object = [](std::string kind, std::string id, std::optional<std::string> context) {
        HistoryItem one = item(ItemStatus::cleanedByTool, "/var/lib/docker");
        one.action = "toolCommand";
        one.trashPath.reset();
        one.ruleID = "docker.stopped-container";
        one.object = HistoryObject{std::move(kind), std::move(id), "kfix-stopped2", std::move(context)};
        return one;
    };
    const HistoryItem engine = object("dockerContainer", "c1", "default");
    const HistoryItem rootless = object("dockerContainer", "c2", "rootless");
    const HistoryItem desktop = object("dockerContainer", "c3", "desktop-linux");
    // An object saved without a context counts as Docker Desktop's. Beside a Docker Engine object
    // it makes two engines and is named; beside a desktop-linux object it is the same engine
    // again, so both names stay empty.
    const HistoryItem savedBefore = object("dockerVolume", "v1", std::nullopt);
    // Its context differs from that of the Docker Engine object, but its kind is not Docker's. If
    // contexts were compared without looking at the kind, this model would count as a second
    // engine and names would appear in the last case.
    const HistoryItem model = object("ollamaModel", "m1", "other");
    const HistoryItem file = item(ItemStatus::trashed, "/home/u/f");
    struct Case {
        const char* name;
        std::vector<HistoryItem> items;
        std::vector<QString> engines; // per row, in the session's order
    };
    const Case cases[] = {
        {"Docker Engine and rootless Docker, same name",
         {engine, file, rootless},
         {"Docker Engine", "", "Rootless Docker"}},
        {"Docker Desktop beside Docker Engine", {desktop, engine}, {"Docker Desktop", "Docker Engine"}},
        {"saved without an engine: Docker Desktop's",
         {savedBefore, engine},
         {"Docker Desktop", "Docker Engine"}},
        {"one engine", {engine, object("dockerImage", "i1", "default"), file}, {"", "", ""}},
        {"Docker Desktop alone, saved before or not", {desktop, savedBefore}, {"", ""}},
        {"another tool's object is no engine's", {model, engine, file}, {"", "", ""}},
    };
    const auto role = [](RecoveryRowRole r) { return qsizetype(std::to_underlying(r)); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecoveryEntry entry;
        entry.session.startedAt = midnight;
        entry.items = c.items;
        const RecoveryEntryView view = RecoveryTexts::entryView(entry, at(midnight + 60));
        // The loop below indexes the rows by the expected names, so their counts have to agree
        // before it starts.
        ASSERT_EQ(view.rows->size(), c.engines.size());
        for (std::size_t r = 0; r < c.engines.size(); ++r) {
            const RowListModel::Row& row = (*view.rows)[r];
            EXPECT_EQ(row.values[role(RecoveryRowRole::engine)].toString(), c.engines[r]) << r;
            if (!c.engines[r].isEmpty()) { // beside the name, not in it
                EXPECT_EQ(row.values[role(RecoveryRowRole::title)].toString(), "kfix-stopped2");
            }
        }
    }
}

// A session whose tools deleted everything says why nothing of it can be put back; a session with
// something to put back, or whose items went back or left the Trash, says nothing of tools.
TEST(RecoveryTexts, ASessionOnlyToolsCleanedSaysWhyNothingGoesBack) {
    const auto object = [](std::string id, std::string rule) {
        HistoryItem one = item(ItemStatus::cleanedByTool, "/var/lib/docker/" + id);
        one.action = "toolCommand";
        one.trashPath.reset();
        one.ruleID = std::move(rule);
        one.object = HistoryObject{"dockerImage", std::move(id), "image", std::nullopt};
        return one;
    };
    const HistoryItem image = object("i1", "docker.unused-image");
    const HistoryItem volume = object("v1", "docker.unused-volume");
    const HistoryItem moved = item(ItemStatus::trashed, "/home/u/f");
    const HistoryItem back = item(ItemStatus::restored, "/home/u/g");
    struct Case {
        const char* name;
        std::vector<HistoryItem> items;
        QString note;
    };
    const Case cases[] = {
        {"one tool object", {image}, "Cleaned by its tool's own command. It can't be put back."},
        {"tool objects of two rules",
         {image, volume},
         "Cleaned by their tools' own commands. They can't be put back."},
        {"two objects of one rule",
         {image, object("i2", "docker.unused-image")},
         "Cleaned by their tools' own commands. They can't be put back."},
        {"a tool object beside a file in the Trash", {image, moved}, ""},
        {"a tool object beside a file put back", {image, back}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecoveryEntry entry;
        entry.session.startedAt = midnight;
        entry.items = c.items;
        EXPECT_EQ(RecoveryTexts::entryView(entry, at(midnight + 60)).putBackNote, c.note);
    }
}

// A row shows its icon, title, location, state, size and action, and nothing else: no app's name,
// which the place's name would give (an AppImage's own menu entry would read "krita-appimage").
TEST(RecoveryTexts, ARowOfAnAppsDataShowsNoAppBesideItsTitle) {
    // Only a rule and a path are set, so an app's name could reach the row only by being worked
    // out from these.
    const auto ofRule = [](const char* rule, std::string path, ItemStatus status) {
        HistoryItem data = item(status, std::move(path));
        data.ruleID = rule;
        return data;
    };
    const char* const flatpakData = "footprint.linux.flatpak-data";
    const std::vector<HistoryItem> items{
        ofRule(flatpakData, "/home/u/.var/app/org.gimp.GIMP", ItemStatus::trashed),
        ofRule(flatpakData, "/home/u/.var/app/org.kde.krita", ItemStatus::restored),
        ofRule("footprint.linux.appimage-user-entry",
               "/home/u/.local/share/applications/krita-appimage.desktop", ItemStatus::trashed),
        item(ItemStatus::trashed, "/home/u/f"),
    };
    RecoveryEntry entry;
    entry.session.startedAt = midnight;
    entry.items = items;
    const RecoveryEntryView view = RecoveryTexts::entryView(entry, at(midnight + 60));
    ASSERT_EQ(view.rows->size(), 4u);
    const auto role = [](RecoveryRowRole r) { return qsizetype(std::to_underlying(r)); };
    for (const RowListModel::Row& row : *view.rows) {
        SCOPED_TRACE(row.key.toStdString());
        // One value is required for every role. A role added to the enum without a value in the
        // row would otherwise leave later roles reading the wrong slot or past the end.
        ASSERT_EQ(row.values.size(), qsizetype(enumNames<RecoveryRowRole>.size()));
        EXPECT_EQ(row.values[role(RecoveryRowRole::engine)].toString(), "");
        // The comparison is with the whole value. The location may well contain org.gimp.GIMP as
        // part of its path; what fails is a value that consists of the app's name alone.
        for (const QVariant& value : row.values)
            for (const char* app : {"org.gimp.GIMP", "org.kde.krita", "krita-appimage"})
                EXPECT_NE(value.toString(), app);
    }
}

// A hand-picked item's icon tells a folder from a file by what was moved: its copy in the Trash, or
// where it went back to. Its old place says nothing of it: empty right after the clean, or taken
// since by a folder another program made there again.
TEST(RecoveryTexts, AHandPickedItemsIconIsThatOfWhatWasMoved) {
    test::TempTree tree;
    struct Case {
        const char* name;
        ItemStatus status;
        bool folderInTheTrash;    // else a file there, or nothing once put back
        bool folderWhereItWent;   // a restored item's chosen folder holds it
        bool folderAtItsOldPlace; // else nothing there
        const char* symbol;
    };
    const Case cases[] = {
        {"a folder in the Trash, nothing at its place", ItemStatus::trashed, true, false, false,
         "folder.fill"},
        {"a file in the Trash, a folder made at its place", ItemStatus::trashed, false, false, true, "doc"},
        {"a file in the Trash, nothing at its place", ItemStatus::trashed, false, false, false, "doc"},
        {"a folder put back into a chosen folder", ItemStatus::restored, false, true, false, "folder.fill"},
        {"a folder put back at its place", ItemStatus::restored, false, false, true, "folder.fill"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case keeps what an earlier case left on disk from deciding a later
        // case's icon.
        const std::string dir = "case" + std::to_string(++n);
        HistoryItem picked = item(c.status, tree.path(dir + "/home/old-renders").string());
        picked.ruleID = "explorer.user-picked";
        // The path is recorded for restored items as well, though nothing is created there for
        // them. Their icon has to be found from where they went back to.
        picked.trashPath = tree.path(dir + "/Trash/files/old-renders").string();
        tree.folder(dir + "/Trash/files");
        tree.folder(dir + "/home");
        if (c.status == ItemStatus::trashed) {
            if (c.folderInTheTrash)
                tree.folder(dir + "/Trash/files/old-renders");
            else
                tree.file(dir + "/Trash/files/old-renders", 10);
        }
        // restoredPath is set only when the item went to a chosen folder. Without it a restored
        // item is looked for at its original path, which is how the last case still gets the
        // folder icon.
        if (c.folderWhereItWent)
            picked.restoredPath = tree.folder(dir + "/chosen/old-renders").string();
        // For a trashed item this folder is a decoy: the copy in the Trash is a file, so the icon
        // must stay doc.
        if (c.folderAtItsOldPlace)
            tree.folder(dir + "/home/old-renders");
        RecoveryEntry entry;
        entry.session.startedAt = midnight;
        entry.items = {picked};
        const RecoveryEntryView view = RecoveryTexts::entryView(entry, at(midnight + 60));
        ASSERT_EQ(view.rows->size(), 1u);
        EXPECT_EQ(view.rows->front()
                      .values[qsizetype(std::to_underlying(RecoveryRowRole::symbol))]
                      .toString()
                      .toStdString(),
                  c.symbol);
    }
}

// An item whose copy in the Trash the last check could not tell from a look-alike of the user's
// (where the disk numbers each name on its own) is shown as one to check in the Trash, saying why;
// it is offered no put back, and counts neither among what can be put back nor in "Put all back".
// Its history row keeps its status: the timeline still has it in the Trash.
TEST(RecoveryTexts, ACopyNothingTiesToItsItemIsToBeCheckedAndNotOfferedToGoBack) {
    // State and offer are separate answers. An item whose move was not confirmed shows checkTrash
    // and can still be put back, while the same state on an untold item comes with no offer and
    // with a help text that says why.
    struct Case {
        const char* name;
        ItemStatus status = ItemStatus::trashed;
        bool untold = false;
        const char* state;
        bool offered;
        const char* stateHelp = "";
    };
    const Case cases[] = {
        {.name = "in the Trash", .state = "inTrash", .offered = true},
        {.name = "in the Trash, untold",
         .untold = true,
         .state = "checkTrash",
         .offered = false,
         .stateHelp = TrashCopyTie::untold},
        {.name = "move not confirmed", .status = ItemStatus::unknown, .state = "checkTrash", .offered = true},
        {.name = "move not confirmed, untold",
         .status = ItemStatus::unknown,
         .untold = true,
         .state = "checkTrash",
         .offered = false,
         .stateHelp = TrashCopyTie::untold},
    };
    RecoveryEntry entry;
    entry.session.startedAt = midnight;
    QStringList offered;
    qint64 offeredBytes = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        HistoryItem one = item(cases[i].status, "/home/u/f" + std::to_string(i));
        // The sizes are 1, 1'024, 1'048'576 and 1'073'741'824 bytes, so each set of items has its
        // own sum. With the first and third offered the total must be 1'048'577, and any wrongly
        // counted item would show. The cast comes before the shift so that it is done in 64 bits.
        one.identity.size = std::int64_t(1) << (10 * i);
        // The doubt is kept in the entry as a list of ids, not in the item, so the item's status
        // is left alone. The id has to be taken before the item is moved into the entry below.
        if (cases[i].untold)
            entry.untold.push_back(one.id);
        if (cases[i].offered) {
            offered.push_back(QString::fromStdString(one.id.text()));
            offeredBytes += one.identity.size;
        }
        entry.items.push_back(std::move(one));
    }
    const RecoveryEntryView view = RecoveryTexts::entryView(entry, at(midnight + 60));
    EXPECT_EQ(view.restorableIDs, offered);
    EXPECT_EQ(view.restorableBytes, offeredBytes);
    // Some of its items cannot go back: not a session wholly in the Trash.
    EXPECT_EQ(view.node, "partly");
    ASSERT_EQ(view.rows->size(), std::size(cases));
    const auto role = [](RecoveryRowRole r) { return qsizetype(std::to_underlying(r)); };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const RowListModel::Row& row = (*view.rows)[qsizetype(i)];
        const QString id = QString::fromStdString(entry.items[i].id.text());
        // The file number in the path ties row i to case i. If the rows came in another order, the
        // test would stop here instead of reporting misleading differences in state.
        ASSERT_EQ(row.values[role(RecoveryRowRole::detail)].toString(), "~/f" + QString::number(i));
        EXPECT_EQ(row.values[role(RecoveryRowRole::state)].toString(), c.state);
        EXPECT_EQ(row.values[role(RecoveryRowRole::stateText)].toString(),
                  c.untold || c.status == ItemStatus::unknown ? "Check the Trash" : "In the Trash");
        EXPECT_EQ(row.values[role(RecoveryRowRole::isRestorable)].toBool(), c.offered);
        EXPECT_EQ(row.values[role(RecoveryRowRole::restorableIDs)].toStringList(),
                  c.offered ? QStringList{id} : QStringList{});
        EXPECT_EQ(row.values[role(RecoveryRowRole::stateHelp)].toString(), c.stateHelp);
    }
}

// The message for another disk is given Film.mkv like the other one but leaves it out, because
// there the advice concerns the folder to choose and not the item.
TEST(RecoveryTexts, ConflictAlertNamesTheItemExceptForAnotherDisk) {
    EXPECT_EQ(RecoveryTexts::conflictTitle(RestoreConflict::Kind::destinationExists),
              "Something else is in its place");
    EXPECT_EQ(RecoveryTexts::conflictTitle(RestoreConflict::Kind::folderMissing), "Its folder is gone");
    EXPECT_EQ(RecoveryTexts::conflictTitle(RestoreConflict::Kind::otherVolume),
              "That folder is on another disk");
    EXPECT_EQ(RecoveryTexts::conflictMessage(RestoreConflict::Kind::folderMissing, "Film.mkv"),
              "Nothing is replaced. Film.mkv stays in the Trash until you choose.");
    EXPECT_EQ(RecoveryTexts::conflictMessage(RestoreConflict::Kind::otherVolume, "Film.mkv"),
              "Choose a folder on the same disk as the Trash.");
}

TEST(RecoveryStateLabels, BurnedCarriesItsHelp) {
    const RecoveryStateLabel& burned = stateLabel(RecoveryRow::State::burned);
    EXPECT_STREQ(burned.text, "Burned");
    EXPECT_STREQ(burned.symbol, "flame.fill");
    EXPECT_STREQ(burned.ramp, "neutral");
    // This is word for word the note that entryView gives a session with a single tool-cleaned
    // object, so a change of wording has to be made for both.
    EXPECT_STREQ(burned.help, "Cleaned by its tool's own command. It can't be put back.");
    EXPECT_STREQ(stateLabel(RecoveryRow::State::deleted).ramp, "danger");
    EXPECT_STREQ(stateLabel(RecoveryRow::State::inTrash).ramp, "success");
}

} // namespace
} // namespace kelvarin
