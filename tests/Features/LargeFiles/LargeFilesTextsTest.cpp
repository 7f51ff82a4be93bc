/*
 * Pins the exact wording, symbols and tints shown for large files by calling plain functions with
 * fixed inputs and comparing the results. The table-driven parts name the current row with
 * SCOPED_TRACE, so a failure says which input broke. The home folder and the current time are
 * passed in as arguments, which keeps the place and age results independent of the machine. The
 * default locale is process-wide state that the last test changes and then sets to US English.
 */
#include "Features/LargeFiles/LargeFilesTexts.h"

#include "tests/QtSupport/QtTestApp.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using namespace std::chrono_literals;
using Case = LargeFileStatus::Case;

TEST(LargeFilesTexts, StatusDisplays) {
    struct Row {
        LargeFileStatus status;
        const char* symbol;
        const char* title;
        const char* detail;
        bool accent = false;
    };
    // A payload given to a status ends up in its text: managed("Photos") reads "Manage in Photos",
    // while managed(std::nullopt) falls back to "Package". The id given to covered() appears in
    // neither its title nor its detail.
    const Row rows[] = {
        {LargeFileStatus::managed("Photos"), "lock.fill", "Manage in Photos",
         "A library or package: manage it in Photos, not file by file"},
        {LargeFileStatus::managed(std::nullopt), "lock.fill", "Package",
         "A package: manage it in the app it belongs to"},
        {LargeFileStatus::covered("node.npm-cache"), "hammer.fill", "In Developer",
         "Developer data: see the Developer screen"},
        {LargeFileStatus::of(Case::outsideHome), "lock.fill", "System",
         "Outside your home folder: KELVARIN does not clean it"},
        {LargeFileStatus::otherDisk("Backup"), "eye", "On Backup",
         "On Backup, not the startup disk: it can be looked at but not sent to Review"},
        {LargeFileStatus::of(Case::cloud), "icloud", "iCloud",
         "Kept in sync with the cloud. Remove Download comes in a later version."},
        {LargeFileStatus::of(Case::appData), "lock.fill", "App data",
         "In your Library: app data such as backups and attachments is managed by its app"},
        {LargeFileStatus::of(Case::checking), "hourglass", "Checking",
         "Checking whether the file is kept in sync with the cloud"},
        {LargeFileStatus::of(Case::inReview), "tray.full", "In Review", "Already waiting in Review", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        const auto display = largeFileStatusDisplay(row.status);
        // The result is dereferenced below, so an empty one has to end the test here.
        ASSERT_TRUE(display);
        EXPECT_EQ(display->symbol, QString::fromLatin1(row.symbol));
        EXPECT_EQ(display->title, QString::fromUtf8(row.title));
        EXPECT_EQ(display->detail, QString::fromUtf8(row.detail));
        EXPECT_EQ(display->isAccent, row.accent);
    }
    // An available file has no display, so a caller has to test the result before reading it.
    EXPECT_FALSE(largeFileStatusDisplay(LargeFileStatus::of(Case::available)));
}

TEST(LargeFilesTexts, Tints) {
    // Sets just the kind and the package; the other fields keep their defaults, so a tint can
    // depend on nothing else here.
    const auto file = [](LargeFileKind kind, std::optional<LargePackage> package = std::nullopt) {
        LargeFile f;
        f.kind = kind;
        f.package = std::move(package);
        return f;
    };
    const AdaptiveRGB neutral = Palette::neutral().step(9);
    EXPECT_EQ(largeFileTint(file(LargeFileKind::video)), color(PaletteCategory::media));
    EXPECT_EQ(largeFileTint(file(LargeFileKind::image)), color(PaletteCategory::media));
    EXPECT_EQ(largeFileTint(file(LargeFileKind::installer)), color(PaletteCategory::applications));
    EXPECT_EQ(largeFileTint(file(LargeFileKind::package)), color(PaletteCategory::appData));
    EXPECT_EQ(largeFileTint(file(LargeFileKind::backup)), color(PaletteCategory::documents));
    EXPECT_EQ(largeFileTint(file(LargeFileKind::archive)), color(PaletteCategory::documents));
    EXPECT_EQ(largeFileTint(file(LargeFileKind::other)), neutral);
    // When a package is attached, its category decides instead of the kind: with media the tint is
    // media, and with no category it is neutral, not the appData tint that the bare package kind
    // gets above.
    EXPECT_EQ(
        largeFileTint(file(LargeFileKind::package, LargePackage{std::nullopt, "film", DataCategory::media})),
        color(PaletteCategory::media));
    EXPECT_EQ(largeFileTint(
                  file(LargeFileKind::package, LargePackage{std::nullopt, "shippingbox.fill", std::nullopt})),
              neutral);
}

TEST(LargeFilesTexts, PlacesAgesAndNotes) {
    test::testApplication();
    const std::string home = "/Users/ann";
    EXPECT_EQ(parentFolderLabel("/Users/ann/big.iso", home), QStringLiteral("Home"));
    EXPECT_EQ(parentFolderLabel("/Users/ann/Movies/Trips/a.mov", home), QStringLiteral("Movies / Trips"));
    // The long iCloud container path is replaced as a whole by "iCloud Drive", and just the
    // folders below it are appended.
    EXPECT_EQ(parentFolderLabel("/Users/ann/Library/Mobile Documents/com~apple~CloudDocs/Work/a.key", home),
              QStringLiteral("iCloud Drive / Work"));
    EXPECT_EQ(parentFolderLabel("/Users/ann/Library/Mobile Documents/com~apple~CloudDocs/a.key", home),
              QStringLiteral("iCloud Drive"));
    EXPECT_EQ(parentFolderLabel("/Applications/Big.app", home), QStringLiteral("/Applications"));
    // "/Users/annex" begins with the same characters as the home "/Users/ann" but lies outside it,
    // so the home check has to end at a path separator.
    EXPECT_EQ(parentFolderLabel("/Users/annex/a", home), QStringLiteral("/Users/annex"));

    const auto now = std::chrono::system_clock::time_point(1'800'000'000s);
    struct Age {
        std::chrono::seconds ago;
        const char* text;
    };
    // The values sit on both sides of each change of unit. Days run to 13, weeks start at 14 days
    // (59 / 7 gives 8), months at 60 days (729 / 30 gives 24) and years at 730 days (730 / 365
    // gives 2). A file dated in the future, here by 48 hours, counts as "Today".
    const Age ages[] = {
        {23h, "Today"},     {24h, "1 d"},         {13 * 24h, "13 d"},  {14 * 24h, "2 wk"}, {59 * 24h, "8 wk"},
        {60 * 24h, "2 mo"}, {729 * 24h, "24 mo"}, {730 * 24h, "2 yr"}, {-48h, "Today"},
    };
    for (const Age& age : ages) {
        SCOPED_TRACE(age.text);
        EXPECT_EQ(shortAgeText(now - age.ago, now), QString::fromLatin1(age.text));
    }

    // The month is English, as every other word, on a German desktop too.
    for (const QLocale& locale :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        // This moment is noon UTC on 4 March 2026, far enough from either end of the month that
        // the local time zone can't change the answer.
        EXPECT_EQ(monthYearText(std::chrono::system_clock::time_point(1'772'625'600s)),
                  QStringLiteral("Mar 2026"))
            << locale.name().toStdString();
    }
    // The default locale outlives this test, so the German one left by the loop would otherwise
    // reach later tests in the same process.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // The trailing slash must not produce an empty folder name: "Photos" is still found as the
    // last part of the path.
    EXPECT_EQ(refusedFolderNote("/media/usb/Photos/", QStringLiteral("Macintosh HD")),
              QStringLiteral(
                  "Photos is not on Macintosh HD, so its files are not in this scan. To list them, choose "
                  "its disk under Disk in this menu first."));
}

} // namespace
} // namespace kelvarin
