/*
 * Checks how system image IDs are cut from paths, how the images a device configuration names are
 * collected, and how the two combine into an in-use answer. The collected set is optional: an
 * empty set means no image is named, while no set means the answer is unknown. Doubt counts as in
 * use throughout.
 */
#include "Rules/AndroidImages.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

TEST(AndroidImages, ImageIDStartsAtTheFirstSystemImagesFolder) {
    // The folder alone names no image; something must follow it.
    EXPECT_FALSE(AndroidImages::imageID("/sdk/system-images"));
    EXPECT_EQ(AndroidImages::imageID("/sdk/system-images/android-34"), "system-images/android-34");
    EXPECT_EQ(AndroidImages::imageID("/a/system-images/x/system-images/y"),
              "system-images/x/system-images/y");
    // A relative path works as well, and the trailing slash is dropped so that IDs compare equal.
    EXPECT_EQ(AndroidImages::imageID("system-images/android-34/google_apis/arm64-v8a/"),
              "system-images/android-34/google_apis/arm64-v8a");
    EXPECT_FALSE(AndroidImages::imageID("/tmp/file"));
}

TEST(AndroidImages, ReadsTheImagesADeviceNames) {
    // The input mixes CRLF endings, spaces around the equals sign, an empty value, leading equals
    // signs and a U+2028 separator that ends the x86 line. The empty value adds nothing, and
    // other.key is ignored although its value looks like an image.
    const auto ids =
        AndroidImages::imagesInUse("hw.ramSize=2048\r\n"
                                   "image.sysdir.1 = system-images/android-34/google_apis/arm64-v8a/\r\n"
                                   "image.sysdir.2=system-images/android-33/default/x86_64\r\n"
                                   "image.sysdir.3=\r\n"
                                   "==image.sysdir.4=system-images/android-30/default/x86\xE2\x80\xA8"
                                   "other.key=system-images/android-20/x\n");
    ASSERT_TRUE(ids);
    EXPECT_EQ(*ids, (std::set<std::string>{"system-images/android-34/google_apis/arm64-v8a",
                                           "system-images/android-33/default/x86_64",
                                           "system-images/android-30/default/x86"}));
    EXPECT_EQ(AndroidImages::imagesInUse("hw.ramSize=2048\n"), std::set<std::string>{});
}

TEST(AndroidImages, AnImageNamedOutsideSystemImagesMakesTheAnswerUnknown) {
    // The device uses an image we cannot name; judging any image unused could remove the one it needs.
    const auto ids =
        AndroidImages::imagesInUse("image.sysdir.1=system-images/android-34/default/x86_64\n"
                                   "image.sysdir.2=/opt/images/android-34/google_apis/arm64-v8a\n");
    // The first line is readable, yet the second discards the whole set rather than leaving a
    // partial one.
    EXPECT_FALSE(ids);
    EXPECT_TRUE(AndroidImages::isInUse("/sdk/system-images/android-34/google_apis/arm64-v8a", ids));
}

TEST(AndroidImages, InUseUnlessKnownUnused) {
    const std::set<std::string> used{"system-images/android-34/default/x86_64"};
    // A path without an image ID counts as in use even when the set is known to be empty.
    EXPECT_TRUE(AndroidImages::isInUse("/tmp/file", std::set<std::string>{}));
    EXPECT_TRUE(AndroidImages::isInUse("/sdk/system-images/android-34/default/x86_64", used));
    EXPECT_FALSE(AndroidImages::isInUse("/sdk/system-images/android-33/default/x86_64", used));
    EXPECT_TRUE(AndroidImages::isInUse("/sdk/system-images/android-33/default/x86_64", std::nullopt));
}

} // namespace
} // namespace kelvarin
