/*
 * Feeds hand-written JSON answers to SimulatorInventory and checks which devices, device set and
 * runtimes come back. No simulator tool is run, and only the test-set case touches the disk, for a
 * folder and a link to it. The tests build device entries with device() and wrap them in a
 * "devices" object keyed by runtime, the shape the parser expects. An object without a blocked
 * fact may be deleted, while a blocked one is still listed with its reason. An answer that can't
 * be read gives nullopt, which callers must keep apart from an empty result.
 */
#include "Integrations/SimulatorInventory.h"

#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using Facts = std::map<ObjectFact, std::string>;

// The hex letters have to be upper case: the device test below expects an entry with a lower-case
// udid to be left out.
constexpr const char* kUDID1 = "11111111-AAAA-BBBB-CCCC-000000000001";
constexpr const char* kUDID2 = "22222222-AAAA-BBBB-CCCC-000000000002";
// The part after the last dot becomes the display name: the first dash turns into a space and the
// next into a dot, so "iOS-18-2" is expected as "iOS 18.2".
constexpr const char* kIOS = "com.apple.CoreSimulator.SimRuntime.iOS-18-2";

// The extra text is spliced in right after the closing quote of the state, so it must be empty or
// start with a comma. Nothing is escaped, so quotes or backslashes in the arguments would break
// the JSON.
std::string device(const std::string& udid, const std::string& dataPath, const std::string& state,
                   const std::string& extra = "") {
    return R"({"udid":")" + udid + R"(","dataPath":")" + dataPath + R"(","state":")" + state + "\"" + extra +
           "}";
}

TEST(SimulatorInventory, EmptyAnswerGivesNothingToDelete) {
    const std::string empty = R"({"devices":{}})";
    EXPECT_EQ(SimulatorInventory::devices(empty), std::vector<SimulatorInventory::Device>{});
    EXPECT_EQ(SimulatorInventory::deviceObjects(empty), std::vector<InventoryObject>{});
    // With no devices the set is still returned, blocked as "empty" and with a known size of 0
    // rather than an unknown one.
    const auto set = SimulatorInventory::testSet(empty, "/x/XCTestDevices");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->facts.at(ObjectFact::blocked), "empty");
    EXPECT_EQ(set->bytes, 0);
    // An empty text, a top-level array, "devices" as an array, a missing "devices" and cut-off
    // JSON all have to give nullopt, so that a broken answer is never taken for "no devices".
    for (const char* bad : {"", "[]", R"({"devices":[]})", R"({"other":{}})", "{\"devices\":{"})
        EXPECT_EQ(SimulatorInventory::devices(bad), std::nullopt) << bad;
}

TEST(SimulatorInventory, DevicesAreOfferedOnlyWhenShutDown) {
    // Five devices go in and two come out. The lower-case udid, the relative dataPath and the
    // missing dataPath each drop their entry without spoiling the rest of the answer.
    const std::string answer =
        std::string(R"({"devices":{")") + kIOS + R"(":[)" +
        device(
            kUDID1, "/d/Devices/" + std::string(kUDID1) + "/data", "Shutdown",
            R"(,"isAvailable":false,"dataPathSize":123456,"name":"iPhone","deviceTypeIdentifier":"t.iPhone")") +
        "," + device("33333333-aaaa-bbbb-cccc-000000000003", "/d/x/data", "Shutdown") + "," +
        R"({"udid":"44444444-AAAA-BBBB-CCCC-000000000004","dataPath":"relative/data","state":"Shutdown"})" +
        "," + R"({"udid":"55555555-AAAA-BBBB-CCCC-000000000005","state":"Shutdown"})" +
        R"(],"com.apple.CoreSimulator.SimRuntime.watchOS-11-0":[)" + device(kUDID2, "/d/y/data", "Booted") +
        "]}}";
    const auto objects = SimulatorInventory::deviceObjects(answer);
    ASSERT_TRUE(objects);
    ASSERT_EQ(objects->size(), 2u);
    // The whole object is compared, so this also proves that no blocked fact was set. The folder
    // is the parent of dataPath: "/d/Devices/<udid>/data" gives "/d/Devices/<udid>".
    EXPECT_EQ((*objects)[0], (InventoryObject{.kind = ObjectKind::simulatorDevice,
                                              .id = kUDID1,
                                              .name = "iPhone",
                                              .bytes = 123456,
                                              .facts = Facts{{ObjectFact::status, "Shutdown"},
                                                             {ObjectFact::runtime, "iOS 18.2"},
                                                             {ObjectFact::deviceType, "t.iPhone"},
                                                             {ObjectFact::unavailable, "true"}},
                                              .folder = "/d/Devices/" + std::string(kUDID1)}));
    // This entry has no "name", so the udid stands in for it. A booted device stays in the list,
    // but blocked.
    EXPECT_EQ((*objects)[1].name, kUDID2);
    EXPECT_EQ((*objects)[1].facts.at(ObjectFact::blocked), "running");
    EXPECT_EQ((*objects)[1].facts.at(ObjectFact::runtime), "watchOS 11.0");
}

TEST(SimulatorInventory, TestSetIsDeletableOnlyWhenAllDevicesAreItsOwnAndShutDown) {
    test::TempTree tree;
    const auto folder = tree.folder("XCTestDevices").string();
    tree.symlink(folder, "link");
    // A device counts as the set's own when its data lies at <folder>/<udid>/data, which is the
    // layout built here.
    const auto inSet = [&](const char* udid, const char* state, const std::string& size) {
        return device(udid, folder + "/" + udid + "/data", state, size);
    };
    const auto answer = [&](const std::string& devices) { return R"({"devices":{"r":[)" + devices + "]}}"; };
    const auto ok = answer(inSet(kUDID1, "Shutdown", R"(,"dataPathSize":10)") + "," +
                           inSet(kUDID2, "Shutdown", R"(,"dataPathSize":5)"));
    // The same folder is given plainly, with a trailing slash and through a link. All three must
    // match the device paths, yet the result keeps the spelling it was given. The sizes add up: 10
    // + 5 = 15.
    for (const auto& given : {folder, folder + "/", tree.path("link").string()}) {
        const auto set = SimulatorInventory::testSet(ok, given);
        ASSERT_TRUE(set);
        EXPECT_EQ(set->facts.count(ObjectFact::blocked), 0u) << given;
        EXPECT_EQ(set->bytes, 15);
        EXPECT_EQ(set->folder, given);
    }
    // One device without a size makes the total unknown. Reporting 10 would pass a partial sum off
    // as the size of the set.
    const auto noSize =
        answer(inSet(kUDID1, "Shutdown", R"(,"dataPathSize":10)") + "," + inSet(kUDID2, "Shutdown", ""));
    EXPECT_EQ(SimulatorInventory::testSet(noSize, folder)->bytes, std::nullopt);
    // Both reasons apply here, a booted device and one stored elsewhere, and "otherFolder" is the
    // one reported.
    const auto elsewhere = answer(inSet(kUDID1, "Booted", "") + "," +
                                  device(kUDID2, "/other/" + std::string(kUDID2) + "/data", "Shutdown"));
    EXPECT_EQ(SimulatorInventory::testSet(elsewhere, folder)->facts.at(ObjectFact::blocked), "otherFolder");
    const auto booted = answer(inSet(kUDID1, "Booted", ""));
    EXPECT_EQ(SimulatorInventory::testSet(booted, folder)->facts.at(ObjectFact::blocked), "running");
}

// Seven entries go in and five come out: the lower-case key and the value that is not an object
// are dropped. Entries two to five carry no "identifier" field, so the key alone is enough to list
// a runtime.
TEST(SimulatorInventory, RuntimesInUseOrNotPlainlyDeletableAreBlocked) {
    const std::string runtimeAnswer =
        R"({
        "AAAAAAAA-0000-0000-0000-000000000001": {"identifier":"AAAAAAAA-0000-0000-0000-000000000001","runtimeIdentifier":")" +
        std::string(kIOS) +
        R"(","kind":"Disk Image","deletable":true,"state":"Ready","build":"22C150","sizeBytes":8000},
        "AAAAAAAA-0000-0000-0000-000000000002": {"runtimeIdentifier":"com.apple.CoreSimulator.SimRuntime.tvOS-18-0","kind":"Disk Image","deletable":true,"state":"Ready"},
        "AAAAAAAA-0000-0000-0000-000000000003": {"runtimeIdentifier":"r.c","kind":"Disk Image","deletable":false,"state":"Ready"},
        "AAAAAAAA-0000-0000-0000-000000000004": {"runtimeIdentifier":"r.d","kind":"Bundled with Xcode"},
        "AAAAAAAA-0000-0000-0000-000000000005": {"kind":"Disk Image","deletable":true,"state":"Ready","version":"17.0"},
        "aaaaaaaa-0000-0000-0000-000000000006": {"runtimeIdentifier":"r.f"},
        "AAAAAAAA-0000-0000-0000-000000000007": "not an object"
    })";
    const std::string noDevices = R"({"devices":{}})";
    const std::string testDevices = R"({"devices":{"com.apple.CoreSimulator.SimRuntime.tvOS-18-0":[)" +
                                    device(kUDID1, "/t/x/data", "Shutdown") + "]}}";
    // Several device answers can be passed, and a device in any one of them keeps its runtime in
    // use. Here the tvOS 18.0 device appears in the second answer only.
    const auto objects = SimulatorInventory::runtimes(runtimeAnswer, {noDevices, testDevices});
    ASSERT_TRUE(objects);
    ASSERT_EQ(objects->size(), 5u);
    EXPECT_EQ((*objects)[0], (InventoryObject{.kind = ObjectKind::simulatorRuntime,
                                              .id = "AAAAAAAA-0000-0000-0000-000000000001",
                                              .name = "iOS 18.2",
                                              .bytes = 8000,
                                              .facts = Facts{{ObjectFact::runtime, "iOS 18.2"},
                                                             {ObjectFact::versions, "22C150"}}}));
    EXPECT_EQ((*objects)[1].facts.at(ObjectFact::blocked), "inUse");
    EXPECT_EQ((*objects)[2].facts.at(ObjectFact::blocked), "notDeletable");
    // This one is blocked for its kind, which is not "Disk Image"; it has neither a "deletable"
    // nor a "state" field.
    EXPECT_EQ((*objects)[3].facts.at(ObjectFact::blocked), "needsAdministrator");
    // Without a runtimeIdentifier no device can be matched to this runtime, so it has to count as
    // in use. Its name falls back to the "version" field.
    EXPECT_EQ((*objects)[4].facts.at(ObjectFact::blocked), "inUse");
    EXPECT_EQ((*objects)[4].name, "17.0");
    // A single unreadable device answer voids the whole result, because no runtime can then be
    // shown to be unused.
    EXPECT_EQ(SimulatorInventory::runtimes(runtimeAnswer, {noDevices, "garbage"}), std::nullopt);
    // An identifier without version parts gives the bare platform name.
    EXPECT_EQ(SimulatorInventory::runtimeName("com.apple.CoreSimulator.SimRuntime.tvOS"), "tvOS");
}

} // namespace
} // namespace kelvarin
