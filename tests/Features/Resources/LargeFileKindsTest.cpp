/*
 * Checks that a path's text alone decides its LargeFileKind, and that a package's extension alone
 * decides its LargePackage facts; none of the paths has to exist. The kind tests call
 * largeFileKindForPath with a FileTypeLookup: first a small table that counts its lookups, which
 * makes the order of the rules visible, then MimeFileTypes. The package tests hand in a cache that
 * the caller owns, and look inside it between calls to tell a remembered answer from one read from
 * the table.
 */
#include "Features/Resources/MimeFileTypes.h"
#include "Rules/LargeFileKind.h"
#include "Rules/LargePackage.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace kelvarin {
namespace {

// A type database of a few extensions, counting the questions it is asked.
class TableFileTypes final : public FileTypeLookup {
public:
    // The keys are lower case without a dot and the search is exact, so Movie.MOV can only reach
    // "mov" if the caller lowers the extension first. "2" and "0" are traps: if the version at the
    // end of libnccl.so.2 or of .so.9.1.0 were looked up as an extension, the answer would be
    // document and the case would fail.
    std::map<std::string, TypeClass> types{{"mov", TypeClass::video},     {"heic", TypeClass::image},
                                           {"pdf", TypeClass::document},  {"zip", TypeClass::archive},
                                           {"img", TypeClass::diskImage}, {"docx", TypeClass::document},
                                           {"json", TypeClass::data},     {"txt", TypeClass::document},
                                           {"2", TypeClass::document},    {"0", TypeClass::document}};
    // Mutable because typeClass is const in the interface. It goes up on a miss too, so zero means
    // nothing was asked at all.
    mutable int questions = 0;

    // An extension outside the table gives no class, which largeFileKindForPath turns into other,
    // as thing.unknownext shows.
    std::optional<TypeClass> typeClass(std::string_view extension) const override {
        ++questions;
        const auto found = types.find(std::string(extension));
        return found == types.end() ? std::nullopt : std::optional(found->second);
    }
};

TEST(LargeFileKind, KindsFromNames) {
    const TableFileTypes types;
    struct Case {
        const char* name;
        LargeFileKind kind;
    };
    // The word backup beats the type database: my-backup.zip is a backup although zip is an
    // archive in the table, while logs.zip falls through to archive. disk.raw is a backup for its
    // folder's sake; Photo.raw, with the same extension, is other. TypeClass::data has no kind of
    // its own, so data.json ends as other. In notes.so.txt no version number follows .so, so txt
    // still decides.
    const Case cases[] = {
        {"Movie.MOV", LargeFileKind::video},
        {"IMG_1.HEIC", LargeFileKind::image},
        {"Backup.dmg", LargeFileKind::installer}, // installer extensions come before the word
        {"Backup of Report.pdf", LargeFileKind::backup},
        {"my-backup.zip", LargeFileKind::backup},
        {"/data/backups/disk.raw", LargeFileKind::backup}, // the word anywhere in the path
        {"Archive.bak", LargeFileKind::backup},
        {"iPhone.ipsw", LargeFileKind::backup},
        {"Disk.sparseimage", LargeFileKind::installer},
        {"usb.img", LargeFileKind::installer},
        {"Firmware.bin", LargeFileKind::other},
        {"Photo.raw", LargeFileKind::other},
        {"Makefile", LargeFileKind::other},
        {"thing.unknownext", LargeFileKind::other},
        // A shared library's version is not an extension: ".2" and ".9" are manual pages to the
        // type database, and a library is never a document.
        {"/usr/lib/x86_64-linux-gnu/libnccl.so.2", LargeFileKind::other},
        {"libcudnn_engines_precompiled.so.9.1.0", LargeFileKind::other},
        {"notes.so.txt", LargeFileKind::document},
        {"Notes.docx", LargeFileKind::document},
        {"logs.zip", LargeFileKind::archive},
        {"data.json", LargeFileKind::other},
        {"/home/me/Videos.d/clip.mov", LargeFileKind::video},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(largeFileKindForPath(c.name, types), c.kind);
    }
}

// One counter runs over all five names, so a single lookup for one of them fails the test.
// backup.mov is the telling one: the table would call it video, but the word settles it first.
TEST(LargeFileKind, FixedSetsAreTriedBeforeTheTypeDatabase) {
    const TableFileTypes types;
    for (const char* name : {"a.dmg", "a.bak", "a.bin", "Makefile", "backup.mov"})
        largeFileKindForPath(name, types);
    EXPECT_EQ(types.questions, 0);
}

TEST(LargeFileKind, RawTextsRoundTrip) {
    // Going through enumCases takes in a kind added later too. Two kinds with the same text would
    // fail, since parse can give back only one of them.
    for (const LargeFileKind kind : enumCases<LargeFileKind>())
        EXPECT_EQ(parse<LargeFileKind>(name(kind)), kind);
    EXPECT_FALSE(parse<LargeFileKind>("Video").has_value());
}

// Only the lookup differs from KindsFromNames, so a name in both, such as Movie.MOV, that fails
// just here points to MimeFileTypes or the type data under it rather than to the rules.
TEST(LargeFileKind, TheDesktopTypeDatabase) {
    const MimeFileTypes types;
    struct Case {
        const char* name;
        LargeFileKind kind;
    };
    const Case cases[] = {
        {"Movie.MOV", LargeFileKind::video},        {"clip.mp4", LargeFileKind::video},
        {"photo.JPG", LargeFileKind::image},        {"paper.pdf", LargeFileKind::document},
        {"notes.txt", LargeFileKind::document},     {"Notes.docx", LargeFileKind::document},
        {"sheet.ods", LargeFileKind::document},     {"book.epub", LargeFileKind::document},
        {"logs.zip", LargeFileKind::archive},       {"src.tar", LargeFileKind::archive},
        {"thing.unknownext", LargeFileKind::other}, {"libnccl.so.2", LargeFileKind::other},
        {"libcudnn.so.9", LargeFileKind::other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(largeFileKindForPath(c.name, types), c.kind);
    }
}

// Office files are zip files underneath: every kind the office suite writes (LibreOffice, and the
// Microsoft formats it reads and writes) is a document, never an archive.
TEST(LargeFileKind, EveryOfficeSuiteFileIsADocument) {
    const MimeFileTypes types;
    const char* const documents[] = {
        // OpenDocument: text, spreadsheet, presentation, graphics, formula, chart, database, with
        // templates, masters and the flat XML forms.
        "letter.odt", "letter.ott", "letter.fodt", "book.odm", "page.oth", "sheet.ods", "sheet.ots",
        "sheet.fods", "slides.odp", "slides.otp", "slides.fodp", "drawing.odg", "drawing.otg", "drawing.fodg",
        "formula.odf", "chart.odc", "base.odb",
        // The StarOffice forms before them.
        "old.sxw", "old.stw", "old.sxg", "old.sxc", "old.stc", "old.sxi", "old.sti", "old.sxd", "old.std",
        "old.sxm",
        // Office Open XML with templates, slide shows and macros; the binary Office forms.
        "report.docx", "report.dotx", "report.docm", "report.dotm", "book.xlsx", "book.xltx", "book.xlsm",
        "book.xltm", "book.xlsb", "talk.pptx", "talk.potx", "talk.ppsx", "talk.pptm", "talk.ppsm",
        "talk.potm", "report.doc", "book.xls", "talk.ppt", "notes.rtf"};
    for (const char* name : documents) {
        SCOPED_TRACE(name);
        EXPECT_EQ(largeFileKindForPath(name, types), LargeFileKind::document);
    }
    // The other side of the rule: a jar is a zip file underneath as well, yet stays an archive, so
    // calling every zip-based type a document would fail here.
    for (const char* name : {"logs.zip", "app.jar", "src.tar.gz", "disk.7z"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(largeFileKindForPath(name, types), LargeFileKind::archive);
    }
}

TEST(LargePackage, FactsFromTheExtension) {
    struct Case {
        const char* path;
        std::optional<LargePackage> facts;
    };
    // The owner or the category may be missing while the facts are there: Kit.framework has
    // neither and still counts as a package, unlike Data and notes.txt, which give nothing.
    // PHOTOSLIBRARY shows that case does not matter, and .app gives nothing because its only dot
    // starts the name, which leaves no extension.
    const Case cases[] = {
        {"/Applications/Editor.app",
         LargePackage{"Applications", "square.grid.2x2.fill", DataCategory::applications}},
        {"Photos Library.PHOTOSLIBRARY",
         LargePackage{"Photos", "photo.on.rectangle.angled", DataCategory::media}},
        {"Disk.sparsebundle", LargePackage{std::nullopt, "externaldrive.fill", DataCategory::applications}},
        {"Windows.vmwarevm", LargePackage{"VMware Fusion", "desktopcomputer", DataCategory::appData}},
        {"Kit.framework", LargePackage{std::nullopt, "shippingbox.fill", std::nullopt}},
        {"Data", std::nullopt},
        {"notes.txt", std::nullopt},
        {".app", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A new cache for each case, so that no answer is left over from an earlier one.
        LargePackage::Cache cache;
        EXPECT_EQ(LargePackage::forPath(c.path, cache), c.facts);
    }
    // Pins the number of rows: adding or dropping a package type has to change this number too.
    // The cases above reach only five of the 13.
    EXPECT_EQ(LargePackage::table().size(), 13u);
}

// The key is the lower-case extension without its dot, so report.TXT is kept under txt. The value
// is itself optional: a key with an empty value means looked up and not a package, a missing key
// means not looked up yet.
TEST(LargePackage, TheCacheRemembersAnswersAndAbsences) {
    LargePackage::Cache cache;
    EXPECT_FALSE(LargePackage::forPath("Data", cache).has_value());
    EXPECT_TRUE(cache.empty()); // no extension, nothing cached
    EXPECT_FALSE(LargePackage::forPath("report.TXT", cache).has_value());
    // Fatal on failure, since at() below throws for a missing key.
    ASSERT_TRUE(cache.contains("txt"));
    EXPECT_FALSE(cache.at("txt").has_value());
    // A planted answer shows the cache is read before the table.
    cache["app"] = LargePackage{"Planted", "x", std::nullopt};
    EXPECT_EQ(LargePackage::forPath("Editor.app", cache)->owner, "Planted");
    // The table gave nothing for txt above, so this owner can only come from the cache.
    cache["txt"] = LargePackage{"Text", "doc", std::nullopt};
    EXPECT_EQ(LargePackage::forPath("other.txt", cache)->owner, "Text");
}

} // namespace
} // namespace kelvarin
