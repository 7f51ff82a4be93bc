/*
 * Pins the English wording that developer tool objects get, from a single object's line up to the
 * note under a whole tool. Most tests build objects or items with the fixture helpers, ask for a
 * phrase and compare its untranslated form, so they need no Qt setup. One object yields a facts
 * line or a blocked reason; an item turns its objects and inventory state into a note, summaries
 * and lines; a tool derives its shared space note from its items. The last test goes one step
 * further, through developerText, where plurals are chosen and arguments filled in.
 */
#include "Features/ToolCards/DeveloperObjectLine.h"
#include "Features/ToolCards/DeveloperReport.h"
#include "Features/ToolCards/DeveloperTexts.h"

#include "DeveloperFixtures.h"
#include "Features/Resources/SizeTexts.h"
#include "tests/QtSupport/QtTestApp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include <time.h>

namespace kelvarin {
namespace {

using namespace test;
using Kind = ToolObjectKind;

// An absent phrase becomes "(none)", so the tables can hold plain strings and still tell "no
// phrase" from a phrase that is present but empty.
std::string englishOf(const std::optional<DeveloperPhrase>& phrase) {
    return phrase ? phrase->english() : "(none)";
}

// The unknown code "whatever" falls back to "Not offered", so a code added elsewhere without a
// text still gives a readable reason. Whole phrases are compared here, not just their English:
// each reason must be a bare key without arguments.
TEST(DeveloperObjectTexts, BlockedCodesHaveTheirTexts) {
    const std::pair<const char*, const char*> cases[] = {
        {"running", "Running, not offered"},
        {"inUse", "In use, not offered"},
        {"severalTags", "Several tags"},
        {"needsAdministrator", "Needs an administrator"},
        {"notDeletable", "Its tool can't delete it"},
        {"otherFolder", "In another folder"},
        {"empty", "Nothing in it"},
        {"whatever", "Not offered"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(DeveloperObjectLine::blockedText(code), DeveloperPhrase::key(text)) << code;
}

// A blocked reason replaces the facts completely: the first container has the image "node", yet
// its line is just "Running, not offered". Facts that are missing or can't be read drop out one by
// one, and when none is left there is no phrase at all rather than an empty one.
TEST(DeveloperObjectTexts, FactsLinesByKind) {
    struct Case {
        const char* name;
        DeveloperObject object;
        const char* line;
    };
    // Versions are split at commas, trimmed and stripped of empty parts, so " 1.2 ,, 1.3," gives
    // "old 1.2, 1.3" and " , ," gives nothing. A model's sizes appear when its own bytes are below
    // the total: 100 of "+400" is shown, 400 of "400" is not. "4e2" is no decimal integer, so that
    // row keeps just "today". The unavailable flag must be exactly "true"; "True" counts as there.
    const Case cases[] = {
        {"blocked shows only its reason",
         object(Kind::dockerContainer, "c", {}, {{"image", "node"}}, "running"), "Running, not offered"},
        {"container exited",
         object(Kind::dockerContainer, "c", {},
                {{"image", "node:20"}, {"status", "Exited (137) 2 hours ago"}}),
         "node:20, exited 2 hours ago"},
        {"container status as written", object(Kind::dockerContainer, "c", {}, {{"status", "Up 3 minutes"}}),
         "Up 3 minutes"},
        {"volume", object(Kind::dockerVolume, "v", {}, {{"project", "shop"}}), "shop project"},
        {"image", object(Kind::dockerImage, "i", {}, {{"created", "3 weeks ago"}}), "3 weeks ago"},
        {"runtime", object(Kind::simulatorRuntime, "r", {}, {{"versions", "21A328"}}), "build 21A328"},
        {"formula", object(Kind::homebrewFormula, "f", {}, {{"versions", " 1.2 ,, 1.3,"}}), "old 1.2, 1.3"},
        {"formula with only commas", object(Kind::homebrewFormula, "f", {}, {{"versions", " , ,"}}),
         "(none)"},
        {"model sharing files",
         object(Kind::ollamaModel, "m", 100, {{"totalBytes", "+400"}, {"modified", "2 days ago"}}),
         "Frees 100 bytes of 400 bytes, 2 days ago"},
        {"model total not a number",
         object(Kind::ollamaModel, "m", 100, {{"totalBytes", "4e2"}, {"modified", "today"}}), "today"},
        {"model not smaller", object(Kind::ollamaModel, "m", 400, {{"totalBytes", "400"}}), "(none)"},
        {"model without bytes", object(Kind::ollamaModel, "m", {}, {{"totalBytes", "400"}}), "(none)"},
        {"device gone",
         object(Kind::simulatorDevice, "d", {}, {{"runtime", "iOS 17"}, {"unavailable", "true"}}),
         "iOS 17, its runtime is gone"},
        {"device there",
         object(Kind::simulatorDevice, "d", {}, {{"runtime", "iOS 17"}, {"unavailable", "True"}}), "iOS 17"},
        {"build cache", object(Kind::dockerBuildCache, "build-cache", 5), "(none)"},
        {"test set", object(Kind::simulatorTestSet, "testing"), "(none)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(englishOf(DeveloperObjectLine::factsLine(c.object)), c.line) << c.name;
}

// The accepted form is "Exited (", an optional minus, at least one digit, ") " and then some text
// on a single line. The exit code is dropped and the rest is kept, so "Exited (-1) x" becomes
// "exited x". Case and leading spaces matter, and "Exited (1) " fails because nothing follows the
// space.
TEST(DeveloperObjectTexts, ExitedNeedsTheWholeGrammar) {
    const std::pair<std::optional<std::string>, const char*> cases[] = {
        {"Exited (137) 2 hours ago", "exited 2 hours ago"},
        {"Exited (-1) x", "exited x"},
        {"Exited (1)", "(none)"},
        {"Exited (1) ", "(none)"},
        {"exited (1) x", "(none)"},
        {"Exited () x", "(none)"},
        {"Exited (1a) x", "(none)"},
        {" Exited (1) x", "(none)"},
        {"Exited (1) two\nlines", "(none)"},
        {std::nullopt, "(none)"},
    };
    // An absent status has no text to stream, so failures print "(absent)" for that row.
    for (const auto& [status, text] : cases)
        EXPECT_EQ(englishOf(DeveloperObjectLine::exitedText(status)), text) << status.value_or("(absent)");
    // A tool's long status is outside input: read in one pass, whatever its length. Counted in this
    // thread's processor time, which a busy machine does not stretch as it does the wall clock's.
    const auto used = [] {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        // Adding seconds and nanoseconds gives a duration in nanoseconds, so two readings can be
        // subtracted and compared with a whole second without losing the fraction.
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    // The clock starts before the long strings are built, so their construction counts towards the
    // limit as well.
    const auto started = used();
    // The exit code here has 100,000 digits and must still be accepted, so the digits can't be
    // converted to a fixed-size integer on the way. The text after it is just as long, which makes
    // both runs of the grammar cover a long input.
    const std::string longStatus = "Exited (" + std::string(100'000, '7') + ") " + std::string(100'000, 'x');
    EXPECT_TRUE(DeveloperObjectLine::exitedText(longStatus));
    // This input can't match, and it offers a pattern matcher 100,000 opening brackets to retry
    // from. Work growing with the square of the length would take around ten billion steps and
    // miss the limit below.
    EXPECT_FALSE(DeveloperObjectLine::exitedText(std::string(100'000, '(')));
    EXPECT_LT(used() - started, std::chrono::seconds(1));
}

// The whole text must be one optional sign and ASCII digits, with no spaces, fraction or prefix.
// INT64_MIN has to be accepted although its digits alone, 9223372036854775808, are one too large;
// reading a positive 64-bit value and negating it afterwards would lose that case. Out of range
// means no value, not the nearest one.
TEST(DeveloperObjectTexts, DecimalIntegersAreWholeSignedAsciiWithin64Bits) {
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"42", 42},
        {"+42", 42},
        {"-42", -42},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1.5", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(decimalInteger(text), value) << text;
}

// The keys stay in their plural form with "%lld" unfilled; the singular is chosen later, when the
// text is shown. Build cache records count as plain items, and a simulator test set shares the key
// of single devices.
TEST(DeveloperObjectTexts, CountTextsByKind) {
    const std::pair<Kind, const char*> cases[] = {
        {Kind::dockerContainer, "%lld containers"}, {Kind::dockerVolume, "%lld volumes"},
        {Kind::dockerImage, "%lld images"},         {Kind::dockerBuildCache, "%lld items"},
        {Kind::simulatorRuntime, "%lld runtimes"},  {Kind::homebrewFormula, "%lld formulae"},
        {Kind::ollamaModel, "%lld models"},         {Kind::simulatorDevice, "%lld devices"},
        {Kind::simulatorTestSet, "%lld devices"},
    };
    for (const auto& [kind, key] : cases)
        EXPECT_EQ(DeveloperObjectLine::countText(3, kind), DeveloperPhrase::counted(key, 3)) << key;
}

// The inventory state decides before the objects do. Until a listing arrives the note says that
// the tool is being asked, and an unavailable tool reads "View only" even when the item still
// holds three containers.
TEST(DeveloperObjectTexts, ToolNotesFollowTheInventory) {
    const CleanupRule containers = objectRule("docker.stopped-container", Kind::dockerContainer);
    const CleanupRule volumes = objectRule("docker.unused-volume", Kind::dockerVolume);
    // Two different blocked codes come before a container that can be offered. The note takes the
    // first code it meets and counts its objects, so it reads "3 containers, 1 running" and
    // mentions neither the one in use nor the exited status.
    const std::vector<DeveloperObject> threeContainers{
        object(Kind::dockerContainer, "a", {}, {}, "running"),
        object(Kind::dockerContainer, "b", {}, {}, "inUse"),
        object(Kind::dockerContainer, "c", {}, {{"status", "Exited (0) 1 day ago"}})};
    const std::vector<DeveloperObject> sameProject{
        object(Kind::dockerVolume, "v1", {}, {{"project", "shop"}}),
        object(Kind::dockerVolume, "v2", {}, {{"project", "shop"}})};
    // The project is named when all volumes agree on it. With "shop" and "blog" the note falls
    // back to the bare count.
    const std::vector<DeveloperObject> twoProjects{
        object(Kind::dockerVolume, "v1", {}, {{"project", "shop"}}),
        object(Kind::dockerVolume, "v2", {}, {{"project", "blog"}})};
    DeveloperItem folderItem;
    folderItem.rule = SharedRule(rule("node.npm-cache"));
    struct Case {
        const char* name;
        DeveloperItem item;
        const char* note;
    };
    // An item that was not asked yet and one that is loading read the same. The build cache row
    // has an empty listing while its item holds one record, and it still gets its own fixed text
    // rather than "Nothing to clean" or a count.
    const Case cases[] = {
        {"no object kind", folderItem, ""},
        {"not asked yet", anchored(containers, {}), "Asking Docker"},
        {"loading", anchored(containers, {}, ToolInventoryState::loading()), "Asking Docker"},
        {"unavailable whatever it held",
         anchored(containers, threeContainers,
                  ToolInventoryState::unavailable(ToolProblem{ToolProblem::Kind::notRunning, "Docker", {}})),
         "View only"},
        {"nothing listed", anchored(containers, {}, listedState({})), "Nothing to clean"},
        {"build cache",
         anchored(objectRule("docker.build-cache", Kind::dockerBuildCache),
                  {object(Kind::dockerBuildCache, "build-cache")}, listedState({})),
         "Records no build uses"},
        {"first blocked reason counted", anchored(containers, threeContainers, listedState(threeContainers)),
         "3 containers, 1 running"},
        {"one project", anchored(volumes, sameProject, listedState(sameProject)), "2 volumes, shop project"},
        {"two projects", anchored(volumes, twoProjects, listedState(twoProjects)), "2 volumes"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.item.toolNote().english(), c.note) << c.name;
}

// A summary speaks for a whole group, so it skips objects that have nothing to say: the container
// that is up is passed over for the exited one, and the image without a date for the next.
TEST(DeveloperObjectTexts, KindSummaries) {
    struct Case {
        const char* name;
        std::vector<DeveloperObject> objects;
        Kind kind;
        const char* summary;
    };
    // Old versions are summed over the formulae after empty parts are dropped: "1, 2" gives two, "
    // ,3" gives one, together three. A sum of zero gives no summary. One model whose own bytes are
    // below its total, 1 of 2, is enough for "some share files".
    const Case cases[] = {
        {"containers: first exited status",
         {object(Kind::dockerContainer, "a", {}, {{"status", "Up 1 hour"}}),
          object(Kind::dockerContainer, "b", {}, {{"status", "Exited (2) 5 days ago"}})},
         Kind::dockerContainer,
         "exited 5 days ago"},
        {"images: first created",
         {object(Kind::dockerImage, "a"), object(Kind::dockerImage, "b", {}, {{"created", "1 year ago"}})},
         Kind::dockerImage,
         "1 year ago"},
        {"formulae: old versions summed",
         {object(Kind::homebrewFormula, "a", {}, {{"versions", "1, 2"}}),
          object(Kind::homebrewFormula, "b", {}, {{"versions", " ,3"}})},
         Kind::homebrewFormula,
         "3 old versions"},
        {"formulae: nothing old",
         {object(Kind::homebrewFormula, "a", {}, {{"versions", ","}})},
         Kind::homebrewFormula,
         "(none)"},
        {"models sharing",
         {object(Kind::ollamaModel, "a", 1, {{"totalBytes", "2"}})},
         Kind::ollamaModel,
         "some share files"},
        {"models alone",
         {object(Kind::ollamaModel, "a", 2, {{"totalBytes", "2"}})},
         Kind::ollamaModel,
         "(none)"},
        {"runtimes",
         {object(Kind::simulatorRuntime, "a", {}, {{"versions", "x"}})},
         Kind::simulatorRuntime,
         "(none)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(englishOf(DeveloperItem::kindSummary(c.objects, c.kind)), c.summary) << c.name;
    // These short forms follow a count and are separate from the full reasons. The code "empty"
    // shows it: it has a text of its own on a single object but counts as "not offered" here.
    const std::pair<const char*, const char*> blocked[] = {{"running", "2 running"},
                                                           {"inUse", "2 in use"},
                                                           {"severalTags", "2 with several tags"},
                                                           {"empty", "2 not offered"}};
    // The image between the two blocked ones has no code and must not be counted, hence 2 and not
    // 3.
    for (const auto& [code, text] : blocked)
        EXPECT_EQ(englishOf(DeveloperItem::blockedSummary({object(Kind::dockerImage, "a", {}, {}, code),
                                                           object(Kind::dockerImage, "b"),
                                                           object(Kind::dockerImage, "c", {}, {}, code)})),
                  text)
            << code;
    EXPECT_FALSE(DeveloperItem::blockedSummary({object(Kind::dockerImage, "a")}));
}

// An anchored item makes its lines from its objects, with the kind in the line's ID and the
// object's own bytes. A folder item makes them from the entries that carry an object, with the
// path as ID.
TEST(DeveloperObjectTexts, ObjectLinesOfAnchoredAndFolderItems) {
    const DeveloperObject image = object(Kind::dockerImage, "sha", 50, {{"created", "now"}}, "inUse");
    const DeveloperItem images =
        anchored(objectRule("docker.unused-image", Kind::dockerImage), {image}, listedState({image}));
    EXPECT_EQ(images.objectLines(),
              (std::vector<DeveloperObjectLine>{
                  {"dockerImage:sha", "sha", DeveloperPhrase::key("In use, not offered"), 50, true}}));
    DeveloperItem devices;
    devices.rule = SharedRule(rule("xcode.simulators"));
    devices.entries = {entry("/d/A", 10), entry("/d/B", 20)};
    // The object claims 99 bytes while its folder measured 20. The line shows 20, the size that
    // the item's entry contributes. Entry A has no object and therefore gets no line.
    devices.entries[1].object = object(Kind::simulatorDevice, "B", 99, {{"runtime", "iOS"}});
    // Phrases are compared by their structure, so the expected value wraps even a single fact in
    // joined(), as the facts line does.
    EXPECT_EQ(devices.objectLines(),
              (std::vector<DeveloperObjectLine>{
                  {"/d/B", "B", DeveloperPhrase::joined({DeveloperPhrase::plain("iOS")}), 20, false}}));
    // A limit keeps the first lines; the rest are counted with their bytes.
    const DeveloperObject other = object(Kind::dockerImage, "two", 70);
    const DeveloperItem two = anchored(objectRule("docker.unused-image", Kind::dockerImage), {image, other},
                                       listedState({image, other}));
    EXPECT_EQ(two.objectLines(1), images.objectLines());
    // The first line holds 50 bytes and is shown; the remainder is one line of 70. A limit equal
    // to the number of lines leaves zero of both.
    EXPECT_EQ(two.objectLinesAfter(1), (std::pair<std::size_t, std::int64_t>{1, 70}));
    EXPECT_EQ(two.objectLinesAfter(2), (std::pair<std::size_t, std::int64_t>{0, 0}));
    // The remainder counts lines, not entries: two folders, but one line with its 20 bytes.
    EXPECT_EQ(devices.objectLinesAfter(0), (std::pair<std::size_t, std::int64_t>{1, 20}));
    // Sizes a tool reports can be anything up to its parser's cap: 32 images of "900PB" stay at
    // the largest count instead of wrapping to a negative one.
    const DeveloperObject huge = object(Kind::dockerImage, "huge", 900'000'000'000'000'000);
    const DeveloperItem many =
        anchored(objectRule("docker.unused-image", Kind::dockerImage), std::vector<DeveloperObject>(32, huge),
                 listedState(std::vector<DeveloperObject>(32, huge)));
    EXPECT_EQ(many.objectLinesAfter(0),
              (std::pair<std::size_t, std::int64_t>{32, std::numeric_limits<std::int64_t>::max()}));
}

// The note warns that sizes overlap, and it needs at least one anchored item: the disk image alone
// gives none. Docker's text also needs the disk item beside the images, while models share files
// among themselves and get a note even without their folder.
TEST(DeveloperObjectTexts, SharedSpaceNotes) {
    DeveloperItem disk;
    disk.rule =
        SharedRule(rule("docker.desktop-disk", Risk::review, Confidence::high, RuleAction::analysisOnly));
    disk.entries = {entry("/vms", 2048)};
    // A disk item of zero bytes still selects the Docker text, but the size in brackets is left
    // out.
    DeveloperItem emptyDisk = disk;
    emptyDisk.entries = {entry("/vms", 0)};
    DeveloperItem store;
    store.rule =
        SharedRule(rule("llm.ollama-models", Risk::review, Confidence::high, RuleAction::analysisOnly));
    store.entries = {entry("/models", 4096)};
    // These anchored items hold no objects and no listing, so the note must not depend on a loaded
    // inventory.
    const DeveloperItem images = anchored(objectRule("docker.unused-image", Kind::dockerImage), {});
    const DeveloperItem models = anchored(objectRule("llm.ollama-model", Kind::ollamaModel), {});
    const DeveloperItem formulae = anchored(objectRule("homebrew.old-versions", Kind::homebrewFormula), {});
    struct Case {
        const char* name;
        std::vector<DeveloperItem> items;
        const char* note;
    };
    const Case cases[] = {
        {"docker with its disk",
         {disk, images},
         "These live inside Docker's disk image (2048 bytes). The file shrinks when Docker releases the "
         "space."},
        {"docker with an empty disk",
         {emptyDisk, images},
         "These live inside Docker's disk image. The file shrinks when Docker releases the space."},
        {"models with their folder",
         {models, store},
         "Ollama models are already counted in its folder (4096 bytes). Each frees only the files no other "
         "model uses."},
        {"models alone",
         {models},
         "Ollama models share files. Each frees only the files no other model uses."},
        {"docker engine, whose objects are plain folders", {images}, "(none)"},
        {"formulae only", {formulae}, "(none)"},
        {"no anchors", {disk}, "(none)"},
    };
    // The tool is named "t", so the note has to come from its items and not from the tool's name.
    for (const Case& c : cases)
        EXPECT_EQ(englishOf(DeveloperTool{"t", c.items, false}.sharedSpaceNote()), c.note) << c.name;
}

TEST(DeveloperTexts, ShownTextsAreInflectedAndFilled) {
    test::testApplication();
    // The singular of "formulae" can't be made by cutting off a letter, so this row proves that a
    // real plural form is looked up for the count.
    EXPECT_EQ(developerText(DeveloperObjectLine::countText(1, Kind::homebrewFormula)),
              QStringLiteral("1 formula"));
    EXPECT_EQ(developerText(DeveloperObjectLine::countText(2, Kind::dockerContainer)),
              QStringLiteral("2 containers"));
    // Each argument is inflected by its own count before it is put into the outer text, so both
    // parts turn singular on their own.
    EXPECT_EQ(developerText(
                  DeveloperPhrase::key("%@, %@", {DeveloperObjectLine::countText(1, Kind::dockerImage),
                                                  DeveloperPhrase::counted("%lld with several tags", 1)})),
              QStringLiteral("1 image, 1 with several tags"));
    const QString frees = developerText(DeveloperPhrase::key(
        "Frees %@ of %@", {DeveloperPhrase::bytes(1'000'000), DeveloperPhrase::bytes(2'000'000)}));
    // The expected sizes come from the same formatter, so the test doesn't depend on how it writes
    // a megabyte. The two-argument arg() fills both places in one pass.
    EXPECT_EQ(frees, QStringLiteral("Frees %1 of %2")
                         .arg(SizeTexts::formatBytes(1'000'000), SizeTexts::formatBytes(2'000'000)));
    // A tool's own text holding "%@" is not filled again.
    EXPECT_EQ(developerText(DeveloperPhrase::key("exited %@", {DeveloperPhrase::plain("50%@ done")})),
              QStringLiteral("exited 50%@ done"));
}

} // namespace
} // namespace kelvarin
