/*
 * Registers the pictures of the Review screens: the tray in its many states, the meter, the small
 * marks and the result panel, along with the crash question. Tray cases pair inline QML that names
 * ReviewStore with a prepare function, which takes the store from the test fixtures, adds items
 * with their rules, and then sets a phase, a note or an open group. That order matters, because
 * groups and items are looked up in the store after it is filled. Marks, result panels and the
 * crash question carry their data in the QML itself. Two check functions walk the finished visual
 * tree and return faults as text.
 */
#include "Features/Review/ItemLabel.h"
#include "Features/Review/ReviewGroup.h"
#include "Features/Review/ReviewStore.h"
#include "Rules/CleanupRuleTexts.h"
#include "tests/Features/Review/ReviewTrayFixture.h"
#include "tests/Screenshots/ScreenshotCase.h"

#include <QQuickItem>

#include <string>
#include <vector>

namespace {

using namespace kelvarin;

// Each import ends with a newline because the QML that follows is joined on by literal
// concatenation; without the last one, the root element would run on from the import line.
#define REVIEW_IMPORTS "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Review\n"
// The argument must be a string literal, "true" or "false", since it is pasted between two others.
// The tray is told whether it is wide and does not get that from the window here, so a case has to
// pair this flag with a fitting size.
#define TRAY(wide)                                                                                           \
    REVIEW_IMPORTS "Item { ReviewTray { store: ReviewStore; anchors.fill: parent; anchors.margins: 10; "     \
                   "isWide: " wide " } }"
#define NARROW_TRAY TRAY("false")
#define WIDE_TRAY TRAY("true")
constexpr QSize narrow{440, 720};
constexpr QSize wide{900, 720};

// Builds the plain item the cases start from: low risk, high confidence, moved to the trash.
// Callers overwrite what differs. The volume is the same for all of them, so the inode is what
// sets two file identities apart; callers pass numbers that do not meet: 900 to 904, 950 to 961,
// and 1200 upwards.
ReviewItem shotItem(const char* path, std::int64_t bytes, std::uint64_t inode) {
    ReviewItem i;
    i.fileIdentity.volumeUUID = "fixture-volume";
    i.fileIdentity.inode = inode;
    // The id is new on each run, so the cases look up ids in the store by action, title or class
    // and do not write them down.
    i.id = Uuid::random();
    i.url = FileURL::fromPath(path);
    i.allocatedSize = bytes;
    i.source = ModuleID::developer;
    i.risk = Risk::low;
    i.confidence = Confidence::high;
    i.action = RuleAction::moveToTrash;
    return i;
}

// The fixture list and three more groups: a Docker image removed by Docker itself (with its tool
// line), a browser's data that needs checking, inside its application, and a folder picked by hand.
ReviewStore& manyGroups() {
    ReviewStore& store = test::fixtureReviewStore();
    const auto& rules = ItemLabel::builtInRules();
    // Rules travel with the items that name them. The two images share one rule, so it is added
    // once; the browser and the picked folder set no ruleID and bring none.
    std::vector<CleanupRule> used;
    ReviewItem image = shotItem("/var/lib/docker/image/postgres", 2'400'000'000, 900);
    image.ruleID = "docker.unused-image";
    image.action = RuleAction::toolCommand;
    image.risk = Risk::review;
    image.evidence = {"Not used by any container."};
    image.impact = "Docker downloads it again when a container needs it.";
    // The size is given twice, as the item's allocated size and again in the tool object; keep the
    // two equal when changing either, here and for the engine's image.
    image.toolObject =
        ToolObject{ToolObjectKind::dockerImage, "sha256:5f1c", "postgres:15", 2'400'000'000, {}};
    // Docker Engine holds an image of the same name: both rows name their engine.
    ReviewItem engineImage = shotItem("/var/lib/docker/image/overlay2", 1'100'000'000, 903);
    engineImage.ruleID = image.ruleID;
    engineImage.action = image.action;
    engineImage.risk = image.risk;
    engineImage.evidence = image.evidence;
    engineImage.impact = image.impact;
    engineImage.toolObject =
        ToolObject{ToolObjectKind::dockerImage, "sha256:77a0", "postgres:15", 1'100'000'000, {}};
    // With the same title and rule, the two images differ in path, inode, object id, size and this
    // context, which the first image leaves unset.
    engineImage.toolObject->context = "default";
    // The built-in rule is copied out of the table. If the table has no such id, the items are
    // still added, but without their rule.
    if (const auto rule = rules.find("docker.unused-image"); rule != rules.end())
        used.push_back(*rule->second);
    ReviewItem browser = shotItem("/home/u/.mozilla/firefox/profile/storage", 730'000'000, 901);
    browser.risk = Risk::review;
    browser.confidence = Confidence::medium;
    browser.source = ModuleID::applications;
    browser.owner = ItemOwner{"Firefox", "/usr/lib/firefox"};
    browser.evidence = {"Site data kept by the browser."};
    browser.impact = "Sites forget their settings and sign you out.";
    ReviewItem picked = shotItem("/home/u/Videos/old-renders", 5'100'000'000, 902);
    picked.source = ModuleID::largeFiles;
    store.add({ReviewItem::make(image, true), ReviewItem::make(engineImage, true),
               ReviewItem::make(browser, true), ReviewItem::make(picked, false)},
              used);
    return store;
}

// Finds a group by its safety class and returns the id of the first match in the store's order, so
// with several groups of one class the later ones are not reached. The text must be spelled as the
// groups spell it, for example "oneWay".
QString groupWhere(const ReviewStore& store, const char* safety) {
    for (const QVariant& group : store.groups())
        if (group.toMap().value("safety").toString() == QLatin1String(safety))
            return group.toMap().value("id").toString();
    // No match gives an empty string, which openGroup hands to the store as it is.
    return {};
}

// Fills the store first and searches it afterwards, because the id of a group can be read once its
// items are in.
void openGroup(const char* safety) {
    ReviewStore& store = manyGroups();
    store.setDetailGroupIDText(groupWhere(store, safety));
}

// The Docker image's group: its detail shows the command and the tool line.
void openToolGroup(QObject*) {
    ReviewStore& store = manyGroups();
    // Both images carry this title and the loop does not stop at a match: if they stand in two
    // groups, the id set last, that of the later group, is the one that stays.
    for (const QVariant& group : store.groups())
        if (group.toMap().value("title").toString() == QLatin1String("postgres:15"))
            store.setDetailGroupIDText(group.toMap().value("id").toString());
}

// Starts from the filled fixture and takes everything out again. The ids are collected first and
// removed in one call, so the list is not changed while the loop walks it.
void emptyStore(QObject*) {
    ReviewStore& store = test::fixtureReviewStore();
    std::vector<Uuid> ids;
    for (const ReviewItem& item : store.list().items)
        ids.push_back(item.id);
    store.remove(ids);
}

void oneGroup(QObject*) {
    ReviewStore& store = test::fixtureReviewStore();
    // Removes the items a tool would clean and leaves the rest of the fixture. As in emptyStore,
    // the removal waits until the loop is done.
    std::vector<Uuid> tools;
    for (const ReviewItem& item : store.list().items)
        if (item.action == RuleAction::toolCommand)
            tools.push_back(item.id);
    store.remove(tools);
    store.setKeptSince(819'000'000.0);
}

// Gives manyGroups the signature a case needs: prepare is called with the root object, which
// manyGroups does not accept.
void many(QObject*) {
    manyGroups();
}

void running(QObject*) {
    ReviewStore& store = manyGroups();
    // The phase is put on the store by hand, so the picture shows a run in progress although
    // nothing here starts one.
    store.setPhase({ReviewPhase::Running{2, 6}});
}

void freeing(QObject*) {
    ReviewStore& store = manyGroups();
    store.setPhase({ReviewPhase::Running{3, 6}});
    // Runs for each item that has a tool object, which includes both images from manyGroups, and
    // reports the same progress for each: 900 million of 2.4 billion bytes, or 37.5 percent. The
    // group id is worked out from the store's own rules, so that it names the group the store put
    // the item in.
    for (const ReviewItem& item : store.list().items)
        if (item.toolObject)
            store.setFreeing(Freeing{item.id, ReviewGroup::groupID(item, store.rules()), 900'000'000,
                                     2'400'000'000, std::string("Docker")});
}

// A press that moved nothing: an item far down the list is open in an app. The tray says so at its
// top and shows that row.
void stayedBelow(QObject*) {
    ReviewStore& store = manyGroups();
    std::vector<ReviewItem> more;
    std::vector<CleanupRule> rules;
    // Twelve items, each with a rule of its own, "fixture.more0" to "fixture.more11", so that they
    // do not share one rule's group. The sizes fall by one byte a step, from 90,000,000 to
    // 89,999,989, which keeps them all different yet nearly equal.
    for (int i = 0; i < 12; ++i) {
        CleanupRule rule;
        rule.id = "fixture.more" + std::to_string(i);
        rule.risk = Risk::low;
        rule.action = RuleAction::moveToTrash;
        // The joined path is a temporary that lives until the end of this statement, so its
        // pointer is good for the call to shotItem and must not be kept beyond it.
        ReviewItem item =
            shotItem(("/home/u/.cache/app-" + std::to_string(i)).c_str(), 90'000'000 - i, 950 + i);
        item.ruleID = rule.id;
        more.push_back(ReviewItem::make(item, true));
        rules.push_back(rule);
    }
    store.add(more, rules);
    // The last item is read after the add, so it comes from the longer list. Read earlier, it
    // would be one of the items manyGroups put in, and the row in use would not be far down.
    store.setPhase(ReviewPhase{ReviewPhase::Changed{
        {ItemCheck{store.list().items.back(), Revalidation::of(Revalidation::Kind::inUse)}}}});
}

void checking(QObject*) {
    manyGroups().setPhase({ReviewPhase::Checking{}});
}

void notes(QObject*) {
    // Three separate notices are set on one store, so a single picture shows how they stand
    // together.
    ReviewStore& store = manyGroups();
    store.setLaunchNote("1 item is gone from its folder, so it left Review.");
    store.setKeptSince(819'000'000.0);
    store.setNotSaved(true);
}

// The legend at its longest, the one-way entry as the space a tool has freed.
void longestFreed(QObject*) {
    ReviewStore& store = test::longestFiguresStore();
    store.setPhase({ReviewPhase::Running{1, 3}});
    // Picks items by their action, where freeing goes by the tool object. The figures, 888.87 and
    // 888.88 in units of a billion bytes, have five digits each, to make the text long.
    for (const ReviewItem& item : store.list().items)
        if (item.action == RuleAction::toolCommand)
            store.setFreeing(Freeing{item.id, ReviewGroup::groupID(item, store.rules()), 888'870'000'000,
                                     888'880'000'000, std::string("Docker")});
}

// Registration happens while static variables are initialised, and the prepare function is merely
// stored then; it fills the store when the case is run. The fields must be named in the order
// ScreenshotCase declares them, as C++ demands of designated initialisers. View and name form the
// picture's path, so a name used twice within one view would write over its own files.
KELVARIN_SCREENSHOT(
    {.view = "Review", .name = "tray-empty", .size = narrow, .qml = NARROW_TRAY, .prepare = emptyStore});
KELVARIN_SCREENSHOT(
    {.view = "Review", .name = "tray-one-group", .size = narrow, .qml = NARROW_TRAY, .prepare = oneGroup});
KELVARIN_SCREENSHOT(
    {.view = "Review", .name = "tray-many-groups", .size = narrow, .qml = NARROW_TRAY, .prepare = many});
// The same store contents as the case before; the window size and the tray's flag change together.
KELVARIN_SCREENSHOT(
    {.view = "Review", .name = "tray-many-groups-wide", .size = wide, .qml = WIDE_TRAY, .prepare = many});
KELVARIN_SCREENSHOT(
    {.view = "Review", .name = "tray-notes", .size = narrow, .qml = NARROW_TRAY, .prepare = notes});
KELVARIN_SCREENSHOT(
    {.view = "Review", .name = "tray-checking", .size = narrow, .qml = NARROW_TRAY, .prepare = checking});
KELVARIN_SCREENSHOT({.view = "Review",
                     .name = "tray-stayed-below",
                     .size = narrow,
                     .qml = NARROW_TRAY,
                     .prepare = stayedBelow});
KELVARIN_SCREENSHOT(
    {.view = "Review", .name = "tray-running", .size = narrow, .qml = NARROW_TRAY, .prepare = running});
KELVARIN_SCREENSHOT({.view = "Review",
                     .name = "tray-running-freeing",
                     .size = narrow,
                     .qml = NARROW_TRAY,
                     .prepare = freeing});

// The lambda drops the store reference that the fixture function returns, since prepare returns
// nothing.
KELVARIN_SCREENSHOT({.view = "Review",
                     .name = "tray-longest-figures",
                     .size = narrow,
                     .qml = NARROW_TRAY,
                     .prepare = [](QObject*) { test::longestFiguresStore(); }});
KELVARIN_SCREENSHOT({.view = "Review",
                     .name = "tray-longest-freed",
                     .size = narrow,
                     .qml = NARROW_TRAY,
                     .prepare = longestFreed});
// The meter narrower than its legend: the words elide, the entries stay apart.
KELVARIN_SCREENSHOT({.view = "Review",
                     .name = "meter-narrower-than-its-legend",
                     .size = {420, 160},
                     .qml = REVIEW_IMPORTS "Column { x: 20; y: 20; spacing: 24\n"
                                           "  ReviewMeter { width: 380; store: ReviewStore }\n"
                                           "  ReviewMeter { width: 300; store: ReviewStore }\n"
                                           "  ReviewMeter { width: 200; store: ReviewStore } }",
                     .prepare = [](QObject*) { test::longestFiguresStore(); }});

// The detail of each class, in the narrow tray (in the list's place) and the wide one (beside it).
KELVARIN_SCREENSHOT({.view = "Review",
                     .name = "detail-safe-narrow",
                     .size = narrow,
                     .qml = NARROW_TRAY,
                     .prepare = [](QObject*) { openGroup("safe"); }});
// Shares its prepare step with the narrow case, so the two pictures differ in layout and not in
// data. The other two classes are paired in the same way.
KELVARIN_SCREENSHOT(
    {.view = "Review", .name = "detail-safe-wide", .size = wide, .qml = WIDE_TRAY, .prepare = [](QObject*) {
         openGroup("safe");
     }});
KELVARIN_SCREENSHOT({.view = "Review",
                     .name = "detail-oneWay-narrow",
                     .size = narrow,
                     .qml = NARROW_TRAY,
                     .prepare = [](QObject*) { openGroup("oneWay"); }});
KELVARIN_SCREENSHOT(
    {.view = "Review", .name = "detail-oneWay-wide", .size = wide, .qml = WIDE_TRAY, .prepare = [](QObject*) {
         openGroup("oneWay");
     }});
KELVARIN_SCREENSHOT({.view = "Review",
                     .name = "detail-checkFirst-narrow",
                     .size = narrow,
                     .qml = NARROW_TRAY,
                     .prepare = [](QObject*) { openGroup("checkFirst"); }});
KELVARIN_SCREENSHOT({.view = "Review",
                     .name = "detail-checkFirst-wide",
                     .size = wide,
                     .qml = WIDE_TRAY,
                     .prepare = [](QObject*) { openGroup("checkFirst"); }});
KELVARIN_SCREENSHOT(
    {.view = "Review", .name = "detail-tool-line", .size = wide, .qml = WIDE_TRAY, .prepare = openToolGroup});

// A file picked in Large Files, open in the tray where the window places it: under the toolbar,
// 14 points in from the trailing edge and the bottom.
constexpr const char* pickedFileName = "2023 holiday, every clip.mkv";

void openPickedFile(QObject*) {
    ReviewStore& store = test::fixtureReviewStore();
    // The rule and its texts come from two separate tables, and both are needed. If either lacks
    // the id, the function leaves before adding the file or opening its group, and a missing text
    // is then reported by explanationCanBeRead.
    const auto rule = ItemLabel::builtInRules().find("files.user-picked");
    const auto texts = CleanupRuleTexts::forRule("files.user-picked");
    if (rule == ItemLabel::builtInRules().end() || !texts)
        return;
    ReviewItem picked =
        shotItem((std::string("/home/u/Videos/") + pickedFileName).c_str(), 7'300'000'000, 904);
    picked.ruleID = rule->first;
    picked.source = ModuleID::largeFiles;
    // Risk, confidence and wording are taken from the real rule and not made up, because the check
    // measures whether the real explanation fits.
    picked.risk = rule->second->risk;
    picked.confidence = rule->second->confidence;
    picked.evidence = {std::string(texts->evidence)};
    picked.impact = std::string(texts->impact);
    store.add({ReviewItem::make(picked, true)}, {*rule->second});
    // The group is recognised by its title being the file's name. The comparison reads the name as
    // Latin-1, so pickedFileName has to stay plain ASCII to match.
    for (const QVariant& group : store.groups())
        if (group.toMap().value("title").toString() == QLatin1String(pickedFileName))
            store.setDetailGroupIDText(group.toMap().value("id").toString());
}

// Every item below `root` in the visual tree, `root` first.
std::vector<QQuickItem*> itemsBelow(QQuickItem* root) {
    // The vector is both result and queue: children are appended behind the items still to be
    // visited, so a root with children A and B, where A has A1, gives root, A, B, A1. The loop
    // counts by index because push_back may move the storage and would invalidate iterators. The
    // root must not be null, as it is dereferenced at once.
    std::vector<QQuickItem*> items{root};
    for (std::size_t i = 0; i < items.size(); ++i)
        for (QQuickItem* child : items[i]->childItems())
            items.push_back(child);
    return items;
}

// The picked file's explanation is laid out whole in the part of the detail above its list, and
// where that part shows less than all of it, it scrolls and its scroll bar is drawn: no line of it
// is cut off with nothing to say there is more.
QStringList explanationCanBeRead(QObject* root) {
    const auto texts = CleanupRuleTexts::forRule("files.user-picked");
    QQuickItem* summary = nullptr;
    // A visible item in Qt Quick also has visible parents, so a summary inside a hidden detail is
    // passed over. If several match, the last one found is used.
    for (QQuickItem* item : itemsBelow(qobject_cast<QQuickItem*>(root)))
        if (item->objectName() == QLatin1String("detailSummary") && item->isVisible())
            summary = item;
    if (!texts || !summary)
        return {QStringLiteral("no detail of the picked file is shown")};
    QQuickItem* explanation = nullptr;
    QQuickItem* bar = nullptr;
    // The explanation is found by its whole text, so the check follows the rule's wording when
    // that changes. Data and size are passed together, so the text need not end in a null
    // character. The scroll bar is matched by class name, which needs no header of that class.
    for (QQuickItem* item : itemsBelow(summary)) {
        if (item->property("text").toString() ==
            QString::fromUtf8(texts->impact.data(), qsizetype(texts->impact.size())))
            explanation = item;
        if (item->inherits("QQuickScrollBar"))
            bar = item;
    }
    // Leaves here because the measurements below dereference the explanation. From then on faults
    // are gathered, so one run can report several.
    if (!explanation)
        return {QStringLiteral("the detail shows no explanation of the picked file")};
    QStringList faults;
    // Catches text that was elided and text whose box is lower than it needs. Half a point is
    // allowed for rounding: with 100 points needed, a height of 99.6 passes and 99.4 is a fault.
    if (explanation->property("truncated").toBool() ||
        explanation->height() + 0.5 < explanation->implicitHeight())
        faults << QStringLiteral("the explanation is cut short: %1 of its %2 points")
                      .arg(explanation->height())
                      .arg(explanation->implicitHeight());
    const QQuickItem* content = summary->property("contentItem").value<QQuickItem*>();
    // The lower edge is measured in the coordinates of the scrolled content, which do not shift
    // with the scroll position, so it can be compared with the content's height and with the
    // visible height.
    const double bottom = explanation->mapToItem(content, QPointF(0, explanation->height())).y();
    if (bottom > summary->property("contentHeight").toDouble() + 0.5)
        faults << QStringLiteral("the explanation ends below what the detail can scroll to");
    // Scrolling matters when the text ends below the visible part. With an end at 260 in a summary
    // 200 high, it must be interactive and have a visible bar whose handle is not fully
    // transparent; otherwise the fault says 60 points are missing. The handle's opacity is tested
    // as well because a bar can count as visible while its handle is faded out.
    if (bottom > summary->height() + 0.5) {
        const QQuickItem* handle = bar ? bar->property("contentItem").value<QQuickItem*>() : nullptr;
        if (!summary->property("interactive").toBool() || !bar || !bar->isVisible() || !handle ||
            handle->opacity() <= 0)
            faults << QStringLiteral("the explanation is cut %1 points short, and no scroll bar shows")
                          .arg(bottom - summary->height());
    }
    return faults;
}

// Places the tray by its right, top and bottom edges and sets no width, so the tray keeps its own.
// The top margin is 76 and the bottom one 14, which leaves it 710 points of height in a window 800
// high.
#define PICKED_FILE_TRAY(wide)                                                                               \
    REVIEW_IMPORTS "Item { ReviewTray { store: ReviewStore; isWide: " wide "\n"                              \
                   "  anchors { right: parent.right; top: parent.top; bottom: parent.bottom; "               \
                   "topMargin: 62 + 14; rightMargin: 14; bottomMargin: 14 } } }"

// The smallest window, 1280 by 800, whose tray holds the detail beside the list; and the window a
// screen of that size leaves under its top bar and the window's title (731 points high), narrower
// than 1280 beside a dock, whose tray holds the detail in the list's place.
KELVARIN_SCREENSHOT({.view = "Review",
                     .name = "detail-picked-file-smallest-window",
                     .size = {1280, 800},
                     .qml = PICKED_FILE_TRAY("true"),
                     .prepare = openPickedFile,
                     .check = explanationCanBeRead});
// At 731 points the tray is 641 high, 69 less than in the case above, so the explanation has less
// room.
KELVARIN_SCREENSHOT({.view = "Review",
                     .name = "detail-picked-file-on-a-1280-by-800-screen",
                     .size = {1216, 731},
                     .qml = PICKED_FILE_TRAY("false"),
                     .prepare = openPickedFile,
                     .check = explanationCanBeRead});

// Needs no prepare step: the values that make the states differ are written into the QML, such as
// the bar lit at 0 and 0.4 and unlit at 0.3.
KELVARIN_SCREENSHOT(
    {.view = "Review",
     .name = "marks-and-embers",
     .size = {420, 300},
     .qml = REVIEW_IMPORTS
     "Column { x: 20; y: 20; spacing: 14\n"
     " Row { spacing: 16; SafetyMark { safety: \"safe\"; side: 10 } SafetyMark { safety: "
     "\"oneWay\"; side: 10 }"
     " SafetyMark { safety: \"checkFirst\"; side: 10 }"
     " SafetySymbol { isSafe: true } SafetySymbol { isSafe: false }"
     " SafetySymbol { isSafe: true; isColored: false } SafetySymbol { isSafe: false; isColored: false } }\n"
     " Row { spacing: 12; ItemIcon { side: 32; symbol: \"folder\" } ItemIcon { side: 32; ecosystem: "
     "\"docker\"; toolSymbol: \"shippingbox\"; toolTint: \"developer\" }"
     " ItemIcon { side: 32; ecosystem: \"npm\"; toolSymbol: \"terminal\"; toolTint: \"\" } }\n"
     " SafetyLabel { width: 380; safety: \"oneWay\"; title: \"One way\" }\n"
     " EmberBar { width: 380; height: 10; burned: 0; isLit: true }\n"
     " EmberBar { width: 380; height: 10; burned: 0.4; isLit: true }\n"
     " EmberBar { width: 380; height: 10; burned: 0.3; isLit: false }\n"
     " HoldToCleanButton { width: 380; oneWayCount: 1; totalCount: 3 }\n"
     " HoldToCleanButton { width: 380; oneWayCount: 1; totalCount: 3; isEnabled: false } }"});

// The parentheses around the summary are needed: after a property's colon, QML reads a bare
// opening brace as a block of statements and not as an object. Commas inside the string literals
// do not split the macro's arguments, so rows and summary can each be several adjacent literals.
#define RESULT_PANEL(rows, summary)                                                                          \
    REVIEW_IMPORTS "Item { ReviewResultPanel { anchors.fill: parent; anchors.margins: 20\n"                  \
                   "  summary: (" summary ")\n  rows: " rows " } }"

// One row for each outcome and a second for "changed", this one with a reason. The summary is
// written by hand and not counted from the rows: 1 + 1 + 2 + 1 + 1 + 1 makes the seven rows, and
// both have to be edited together.
KELVARIN_SCREENSHOT(
    {.view = "Review",
     .name = "result-each-outcome",
     .size = {440, 720},
     .qml = RESULT_PANEL(
         "[ { title: \"Browser caches\", outcome: \"moved\", bytes: 4.1e9, symbol: \"folder\" },\n"
         "  { title: \"postgres:15\", outcome: \"freed\", bytes: 1.5e9, ecosystem: \"docker\" },\n"
         "  { title: \"Downloads\", outcome: \"changed\", bytes: 2e6, reasonTitle: \"\" },\n"
         "  { title: \"Old project\", outcome: \"changed\", bytes: 2e6, reasonTitle: \"Its size changed\" "
         "},\n"
         "  { title: \"Mail data\", outcome: \"failed\", bytes: 3e7, reasonTitle: \"\" },\n"
         "  { title: \"Logs\", outcome: \"skipped\", bytes: 5e5, reasonTitle: \"\" },\n"
         "  { title: \"Build folder\", outcome: \"unknown\", bytes: 9e6, reasonTitle: \"\" } ]",
         "{ moved: 1, freed: 1, changed: 2, failed: 1, skipped: 1, unknown: 1, freedBytes: 1.5e9, tools: "
         "[\"Docker\"] }")});
// Rows with equal titles, told apart by their owner in the first pair and by their engine in the
// second. The freed bytes are the sum of the two images, 1.5e9 each.
KELVARIN_SCREENSHOT({.view = "Review",
                     .name = "result-apps-data",
                     .size = {440, 640},
                     .qml = RESULT_PANEL("[ { title: \"Sandbox data\", ownerName: "
                                         "\"GIMP\", outcome: \"moved\", bytes: 2.2e6 },\n"
                                         "  { title: \"Sandbox data\", ownerName: "
                                         "\"Krita\", outcome: \"moved\", bytes: 2.2e6 },\n"
                                         "  { title: \"postgres:15\", engine: \"Docker Engine\", "
                                         "ecosystem: \"docker\", outcome: \"freed\", bytes: 1.5e9 },\n"
                                         "  { title: \"postgres:15\", engine: \"Docker Desktop\", "
                                         "ecosystem: \"docker\", outcome: \"freed\", bytes: 1.5e9 } ]",
                                         "{ moved: 2, freed: 2, freedBytes: 3e9, tools: [\"Docker\"] }")});
KELVARIN_SCREENSHOT(
    {.view = "Review",
     .name = "result-moved",
     .size = {440, 640},
     .qml = RESULT_PANEL("[ { title: \"Browser caches\", outcome: \"moved\", bytes: 4.1e9 },\n"
                         "  { title: \"Thumbnails\", outcome: \"moved\", bytes: 3.2e8 } ]",
                         "{ moved: 2 }")});
KELVARIN_SCREENSHOT({.view = "Review",
                     .name = "result-tools-only",
                     .size = {440, 640},
                     .qml = RESULT_PANEL("[ { title: \"postgres:15\", outcome: \"freed\", bytes: 2.4e9 },\n"
                                         "  { title: \"redis:7\", outcome: \"freed\", bytes: 1.1e8 } ]",
                                         "{ freed: 2, freedBytes: 2.51e9, tools: [\"Docker\"] }")});
// The freed figure covers the two tool rows, 2.4e9 + 6e8 = 3e9; the 4.1e9 that was moved is not
// part of it.
KELVARIN_SCREENSHOT(
    {.view = "Review",
     .name = "result-two-tools",
     .size = {440, 640},
     .qml = RESULT_PANEL("[ { title: \"Browser caches\", outcome: \"moved\", bytes: 4.1e9 },\n"
                         "  { title: \"postgres:15\", outcome: \"freed\", bytes: 2.4e9 },\n"
                         "  { title: \"Homebrew cache\", outcome: \"freed\", bytes: 6e8 } ]",
                         "{ moved: 1, freed: 2, freedBytes: 3e9, tools: [\"Docker\", \"Homebrew\"] }")});
KELVARIN_SCREENSHOT(
    {.view = "Review",
     .name = "result-nothing-moved",
     .size = {440, 640},
     .qml = RESULT_PANEL("[ { title: \"Downloads\", outcome: \"changed\", bytes: 2e6, reasonTitle: \"\" },\n"
                         "  { title: \"Mail data\", outcome: \"failed\", bytes: 3e7, reasonTitle: \"\" } ]",
                         "{ changed: 1, failed: 1 }")});
// The move itself succeeded; the error concerns the history alone, so the panel has to show both
// at once.
KELVARIN_SCREENSHOT(
    {.view = "Review",
     .name = "result-panel-history-error",
     .size = {440, 640},
     .qml = RESULT_PANEL("[ { title: \"Browser caches\", outcome: \"moved\", bytes: 4.1e9 } ]",
                         "{ moved: 1, historyError: \"disk full\" }")});

// The crash-report question over the window, as it asks after a crash.
KELVARIN_SCREENSHOT(
    {.view = "Review",
     .name = "crash-question",
     .size = {900, 600},
     .qml = "import QtQuick\nimport Kelvarin.Shell\n"
            "Item { CrashReportQuestion { reporter: QtObject { property bool question: true\n"
            "  function answerSend() {} function answerAlwaysSend() {} function answerDontSend() {} } } }"});

// The list of 43 rows in the smallest window, 1280 by 800: more rows than fit.
void fortyThreeRows(QObject*) {
    ReviewStore& store = manyGroups();
    std::vector<ReviewItem> more;
    std::vector<CleanupRule> rules;
    // The store is not touched inside the loop, so its group count stands still while the new
    // items make up the difference: with 10 groups there already, 33 items are made. This reaches
    // 43 rows if each item forms its own group, which is why each gets its own rule. Sizes fall by
    // a million bytes a step and stay well above zero, as at most 43 items are made.
    for (int i = 0; store.groups().size() + more.size() < 43; ++i) {
        CleanupRule rule;
        rule.id = "fixture.row" + std::to_string(i);
        rule.risk = Risk::low;
        rule.action = RuleAction::moveToTrash;
        ReviewItem item = shotItem(("/home/u/.cache/tool-" + std::to_string(i)).c_str(),
                                   80'000'000 - i * 1'000'000, 1200 + i);
        item.ruleID = rule.id;
        more.push_back(ReviewItem::make(item, true));
        rules.push_back(rule);
    }
    store.add(more, rules);
}

// The list's scroll bar is drawn before it is scrolled or pointed at, beside the rows.
QStringList listScrollBarShows(QObject* root) {
    QQuickItem* list = nullptr;
    QQuickItem* bar = nullptr;
    for (QQuickItem* item : itemsBelow(qobject_cast<QQuickItem*>(root))) {
        if (item->objectName() == QLatin1String("trayList"))
            list = item;
        if (item->objectName() == QLatin1String("trayScrollBar"))
            bar = item;
    }
    if (!list || !bar)
        return {QStringLiteral("no list with its scroll bar is shown")};
    // Guards the check itself: if the rows came to fit, no scroll bar would be needed and the case
    // would prove nothing, so that is reported as a fault too.
    if (list->property("contentHeight").toDouble() <= list->height())
        return {QStringLiteral("the rows all fit: nothing to scroll")};
    // The same test of the handle as in explanationCanBeRead: the bar must be visible and its
    // handle not fully transparent. This runs on the untouched view, since the case sets no shown
    // step.
    const QQuickItem* handle = bar->property("contentItem").value<QQuickItem*>();
    if (!bar->isVisible() || !handle || handle->opacity() <= 0)
        return {QStringLiteral("the rows do not all fit, and no scroll bar shows")};
    return {};
}

// Borrows the picked file's tray for its place in the window; no file is picked here. In 710
// points of height, 43 rows could fit only if each were under 17 points high, even with nothing
// else in the tray.
KELVARIN_SCREENSHOT({.view = "Review",
                     .name = "tray-43-rows-smallest-window",
                     .size = {1280, 800},
                     .qml = PICKED_FILE_TRAY("true"),
                     .prepare = fortyThreeRows,
                     .check = listScrollBarShows});

} // namespace
