/*
 * Checks how a crash report is built from a diagnostic and how it is written out in two forms.
 * Call stack trees are made as JSON, turned into text and reduced to a flat list of frames. One
 * sample report then serves the form tests: the body to be sent, which leaves out the receipt
 * date, and the stored form, which has to come back equal. Damaged input must yield no frames or
 * no report instead of an exception.
 */
#include "CrashReports/CrashReport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kelvarin {
namespace {

using nlohmann::json;
using Frame = CrashReport::Frame;

// The UUID is derived from the name, so a mix-up between frames would show. Without sub the
// subFrames key is left out altogether, not set to null.
json rawFrame(const std::string& name, std::int64_t offset, json sub = nullptr) {
    json frame = {{"binaryName", name}, {"binaryUUID", "U-" + name}, {"offsetIntoBinaryTextSegment", offset}};
    if (!sub.is_null())
        frame["subFrames"] = std::move(sub);
    return frame;
}

// Builds from the innermost frame outwards, since each frame has to contain the finished one below
// it. For a length of 3 the loop makes b2, wraps it in b1 and wraps that in b0, which is returned
// as the root.
json chain(int length) {
    json current;
    for (int i = length; i-- > 0;)
        current = rawFrame("b" + std::to_string(i), i, current.is_null() ? json() : json::array({current}));
    return current;
}

std::vector<std::string> names(const std::vector<Frame>& frames) {
    std::vector<std::string> result;
    for (const auto& frame : frames)
        result.push_back(frame.binary);
    return result;
}

TEST(CrashReportFrames, WalksTheAttributedThreadsFirstSubFrames) {
    struct Case {
        const char* name;
        json tree;
        std::vector<std::string> expected;
    };
    // The cases separate two kinds of fault. A frame with a missing key, or one naming a path, is
    // skipped and its sub-frames are still read, while a value of the wrong type empties the whole
    // result. Without an attributed stack the first one is used.
    const Case cases[] = {
        {.name = "second stack attributed",
         .tree = {{"callStacks",
                   {{{"callStackRootFrames", {rawFrame("first", 1)}}},
                    {{"threadAttributed", true}, {"callStackRootFrames", {rawFrame("second", 2)}}}}}},
         .expected = {"second"}},
        {.name = "none attributed takes the first",
         .tree = {{"callStacks",
                   {{{"threadAttributed", false}, {"callStackRootFrames", {rawFrame("first", 1)}}},
                    {{"callStackRootFrames", {rawFrame("second", 2)}}}}}},
         .expected = {"first"}},
        {.name = "siblings and other roots never read",
         .tree = {{"callStacks",
                   {{{"threadAttributed", true},
                     {"callStackRootFrames",
                      {rawFrame("root", 1, json::array({rawFrame("caller", 2), rawFrame("sibling", 3)})),
                       rawFrame("otherRoot", 4)}}}}}},
         .expected = {"root", "caller"}},
        {.name = "a path is left out and the walk goes on",
         .tree = {{"callStacks",
                   {{{"callStackRootFrames",
                      {rawFrame("/usr/lib/x.so", 1, json::array({rawFrame("next", 2)}))}}}}}},
         .expected = {"next"}},
        {.name = "a frame missing its uuid or offset is left out",
         .tree = {{"callStacks",
                   {{{"callStackRootFrames",
                      {{{"binaryName", "noUuid"},
                        {"offsetIntoBinaryTextSegment", 1},
                        {"subFrames",
                         {{{"binaryName", "noOffset"},
                           {"binaryUUID", "u"},
                           {"subFrames", {rawFrame("last", 3)}}}}}}}}}}}},
         .expected = {"last"}},
        {.name = "offset of another type spoils the tree",
         .tree =
             {{"callStacks",
               {{{"callStackRootFrames",
                  {{{"binaryName", "a"}, {"binaryUUID", "u"}, {"offsetIntoBinaryTextSegment", "12"}}}}}}}},
         .expected = {}},
        {.name = "no callStacks", .tree = {{"stacks", json::array()}}, .expected = {}},
        {.name = "no stacks at all", .tree = {{"callStacks", json::array()}}, .expected = {}},
        {.name = "no root frames", .tree = {{"callStacks", {{{"threadAttributed", true}}}}}, .expected = {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tree is passed as text, as a diagnostic carries it, so parsing is part of what is
        // checked.
        EXPECT_EQ(names(CrashReport::framesFrom(c.tree.dump())), c.expected);
    }
    EXPECT_TRUE(CrashReport::framesFrom("{not json").empty());
}

TEST(CrashReportFrames, KeepsTheFirst64OfADeepChain) {
    // The chain runs from b0 to b99. Keeping the first 64 ends at b63, so the frames cut off are
    // the ones deepest in the nesting.
    const json tree = {{"callStacks", {{{"callStackRootFrames", {chain(100)}}}}}};
    const auto frames = CrashReport::framesFrom(tree.dump());
    ASSERT_EQ(frames.size(), 64u);
    EXPECT_EQ(frames.front(), (Frame{.binary = "b0", .uuid = "U-b0", .offset = 0}));
    EXPECT_EQ(frames.back().binary, "b63");
}

TEST(CrashReport, CarriesTheRunningVersionOnlyForTheRunningBuild) {
    struct Case {
        const char* name;
        RunningBundle bundle;
        std::optional<std::string> version;
    };
    // The diagnostic below has build 7 and no short version. The report can borrow one only from
    // the running bundle, and that holds true only if both builds are present and equal.
    const Case cases[] = {
        {.name = "same build", .bundle = {.build = "7", .shortVersion = "1.2"}, .version = "1.2"},
        {.name = "earlier build crashed",
         .bundle = {.build = "8", .shortVersion = "1.3"},
         .version = std::nullopt},
        {.name = "no bundle build",
         .bundle = {.build = std::nullopt, .shortVersion = "1.2"},
         .version = std::nullopt},
        {.name = "same build, no short version",
         .bundle = {.build = "7", .shortVersion = std::nullopt},
         .version = std::nullopt},
    };
    // A tree without callStacks is valid input and gives a report with no frames.
    const CrashDiagnostic diagnostic{.build = "7",
                                     .os = "Linux 6.1",
                                     .arch = "x86_64",
                                     .exceptionType = std::nullopt,
                                     .exceptionCode = std::nullopt,
                                     .signal = 11,
                                     .callStackTree = "{}"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto report = CrashReport::make(diagnostic, c.bundle, CrashReport::Clock::now());
        EXPECT_EQ(report.version, c.version);
        EXPECT_EQ(report.signal, 11);
        EXPECT_TRUE(report.frames.empty());
        EXPECT_EQ(report.id.size(), 36u);
    }
}

// Version and the exception fields stay unset, so the tests can see how absent values are written.
CrashReport sample() {
    CrashReport report;
    report.id = "0D7C9A86-5A43-4C28-9B0E-6E0B0C6F1A11";
    report.build = "7";
    report.os = "Linux 6.1";
    report.arch = "x86_64";
    report.signal = 11;
    report.frames = {{.binary = "kelvarin", .uuid = "AA", .offset = 4096}};
    // A whole number of seconds passes through the stored floating-point value without rounding,
    // which lets the round trip be compared for equality.
    report.receivedAt = CrashReport::Clock::time_point(std::chrono::seconds(1'700'000'000));
    return report;
}

TEST(CrashReportForms, BodyIsSortedCompactAndWithoutReceiptDate) {
    const auto body = sample().encodedBody();
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(*body,
              R"({"arch":"x86_64","build":"7","frames":[{"binary":"kelvarin","offset":4096,"uuid":"AA"}],)"
              R"("id":"0D7C9A86-5A43-4C28-9B0E-6E0B0C6F1A11","os":"Linux 6.1","signal":11})");
    // Encoding twice must give the same bytes, so the form cannot depend on anything that varies
    // between calls.
    EXPECT_EQ(sample().encodedBody(), body);
}

TEST(CrashReportForms, StoredFormRoundTripsAndLeavesMissingKeysOut) {
    const json stored = CrashReportCoding::stored(sample());
    EXPECT_FALSE(stored.contains("version"));
    EXPECT_FALSE(stored.contains("exceptionType"));
    // The stored date counts seconds from the start of 2001, which is 978307200 seconds after
    // 1970. The sample's date becomes 1700000000 - 978307200 = 721692800.
    EXPECT_DOUBLE_EQ(stored.at("receivedAt").get<double>(), 1'700'000'000.0 - 978307200.0);
    const auto back = CrashReportCoding::fromStored(stored);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, sample());

    json withNulls = stored;
    // A null in an optional field is read like a missing key. The loop below removes the required
    // keys one at a time, and the loss of any one of them refuses the report.
    withNulls["version"] = nullptr;
    EXPECT_TRUE(CrashReportCoding::fromStored(withNulls).has_value());
    for (const char* key : {"id", "build", "os", "arch", "frames", "receivedAt"}) {
        SCOPED_TRACE(key);
        json missing = stored;
        missing.erase(key);
        EXPECT_FALSE(CrashReportCoding::fromStored(missing).has_value());
    }
    json wrongType = stored;
    // Text where a number belongs refuses the whole report; the field is not just dropped.
    wrongType["signal"] = "11";
    EXPECT_FALSE(CrashReportCoding::fromStored(wrongType).has_value());
}

// The stored list is sent as it is read back, and the settings file holding it may have been
// written by anything: a frame naming a path never comes back, nor more frames than a tree gives.
TEST(CrashReportForms, StoredFramesComeBackAsATreeCouldHaveGivenThem) {
    json stored = CrashReportCoding::stored(sample());
    json frames = json::array();
    std::vector<std::string> expected;
    for (int i = 0; i < 120; ++i) {
        // Every third name, starting with i = 1, is a path. That leaves 80 plain names out of 120,
        // more than the 64 frames kept from a deep chain, so both the filter and the limit come
        // into play.
        const std::string name = i % 3 == 1 ? "/usr/lib/b" + std::to_string(i) : "b" + std::to_string(i);
        frames.push_back({{"binary", name}, {"uuid", "U"}, {"offset", i}});
        // Only plain names count towards the limit. Cutting the list first and filtering it
        // afterwards would keep fewer frames than expected here.
        if (!name.contains('/') && expected.size() < CrashReport::maxFrames)
            expected.push_back(name);
    }
    frames.push_back({{"binary", "li/bc.so.6"}, {"uuid", "U"}, {"offset", 1}});
    stored["frames"] = frames;
    const auto back = CrashReportCoding::fromStored(stored);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(names(back->frames), expected);
    EXPECT_EQ(back->frames.front(), (Frame{.binary = "b0", .uuid = "U", .offset = 0}));
}

} // namespace
} // namespace kelvarin
