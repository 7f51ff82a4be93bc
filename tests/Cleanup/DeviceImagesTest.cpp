#include "Cleanup/DeviceImages.h"

#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using Images = std::optional<std::set<std::string>>;

TEST(DeviceImages, ReadsEveryRegisteredDeviceAndUnknownIsNone) {
    test::TempTree disk;
    const auto avd = disk.path("avd").string();
    EXPECT_EQ(DeviceImages::imagesInUse(avd), std::nullopt); // no devices folder: unknown
    disk.folder("avd");
    EXPECT_EQ(DeviceImages::imagesInUse(avd), Images(std::set<std::string>{}));

    const std::string image = "image.sysdir.1=system-images/android-34/google_apis/x86_64/\n";
    // Registered both ways, without a "path" line: read from the folder next to it.
    disk.text("avd/Pixel_7.ini", "avd.ini.encoding=UTF-8\npath =   \n");
    disk.text("avd/Pixel_7.avd/config.ini", image);
    // Registered by a "path" elsewhere, using the same image.
    disk.text("devices/Tablet/config.ini", image + "hw.lcd=1\n");
    disk.text("avd/Tablet.ini", "path=" + disk.path("devices/Tablet").string() + "\n");
    EXPECT_EQ(DeviceImages::imagesInUse(avd),
              Images(std::set<std::string>{"system-images/android-34/google_apis/x86_64"}));

    disk.folder("avd/Empty.avd"); // no config.ini: skipped
    EXPECT_TRUE(DeviceImages::imagesInUse(avd).has_value());

    disk.text("avd/Gone.ini", "path=" + disk.path("deleted").string() + "\n");
    EXPECT_EQ(DeviceImages::imagesInUse(avd), std::nullopt);

    disk.text("file-not-folder", "");
    EXPECT_EQ(DeviceImages::imagesInUse(disk.path("file-not-folder").string()), std::nullopt);
}

TEST(DeviceImages, SettingValueTakesTheFirstMatchingLine) {
    struct Case {
        const char* text;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"path=/a\npath=/b", "/a"},
        {"  path  =  /a b  \r\n", "/a b"},
        {"path=\npath=/b", "/b"},            // nothing after "=": not a setting line, the next one decides
        {"path=   \npath=/b", std::nullopt}, // blanks after "=": this line decides, and it is empty
        {"paths=/x\u2028path=/y", "/y"},
        {"other=1", std::nullopt},
        {"path=a=b", "a=b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DeviceImages::settingValue("path", c.text), c.value);
    }
}

} // namespace
} // namespace kelvarin
