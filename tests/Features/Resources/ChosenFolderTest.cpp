#include "Features/Resources/ChosenFolder.h"
#include "Features/Resources/FileTexts.h"
#include "FileSystemPrimitives/PathNormalisation.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kelvarin {
namespace {

using Kind = ChosenFolderRefusal::Kind;

// Qt's own folder dialog reads "caf\xe9" (Latin-1, not UTF-8) as "caf\uFFFD" and hands that text
// back: it names nothing on disk, or a folder truly named so. Only the folder's exact bytes pass.
TEST(ChosenFolder, OnlyAFolderThatExistsAsNamedPasses) {
    test::TempTree tree;
    const std::string root = canonicalPath(tree.root().string());
    tree.folder("caf\xe9/inner");
    tree.folder("plain");
    tree.folder("both/r\xe9sum\xe9");
    tree.folder("both/r\xef\xbf\xbdsum\xef\xbf\xbd");
    tree.file("notes.txt", 3);
    tree.symlink("plain", "link");
    tree.symlink("notes.txt", "fileLink");
    tree.symlink("gone", "dangling");
    struct Case {
        const char* name; // below the root
        std::optional<Kind> refused;
        const char* passes = nullptr; // the path handed on, when not the name itself
    };
    const Case cases[] = {
        {.name = "caf\xe9", .refused = std::nullopt},
        {.name = "caf\xe9/inner/", .refused = std::nullopt, .passes = "caf\xe9/inner"},
        {.name = "plain", .refused = std::nullopt},
        {.name = "link", .refused = std::nullopt},
        // The dialog's look-alike form, of the folder and of a folder inside it.
        {.name = "caf\xef\xbf\xbd", .refused = Kind::lookAlike},
        {.name = "caf\xef\xbf\xbd/inner", .refused = Kind::lookAlike},
        // A name that truly holds U+FFFD is itself, beside a name that reads alike.
        {.name = "both/r\xef\xbf\xbdsum\xef\xbf\xbd", .refused = std::nullopt},
        {.name = "both/r\xe9sum\xe9", .refused = std::nullopt},
        {.name = "missing", .refused = Kind::missing},
        {.name = "plain/caf\xef\xbf\xbd", .refused = Kind::missing},
        {.name = "notes.txt", .refused = Kind::missing},
        {.name = "notes.txt/x", .refused = Kind::missing},
        {.name = "fileLink", .refused = Kind::missing},
        {.name = "dangling", .refused = Kind::missing},
    };
    for (const Case& c : cases) {
        const std::string path = root + "/" + c.name;
        SCOPED_TRACE(QString::fromUtf8(path).toStdString());
        // As a portal hands it over (the name's bytes escaped) and as the path itself.
        for (const auto& checked : {ChosenFolder::check(fileURLOfPath(path)), ChosenFolder::check(path)}) {
            if (c.refused) {
                ASSERT_FALSE(checked);
                EXPECT_EQ(checked.error().kind, *c.refused);
                EXPECT_EQ(checked.error().path, c.passes ? root + "/" + c.passes : path);
            } else {
                ASSERT_TRUE(checked) << checked.error().text().toStdString();
                EXPECT_EQ(*checked, c.passes ? root + "/" + c.passes : path);
            }
        }
    }
}

// The dialog's own URL for the name it showed, and what the user then reads.
TEST(ChosenFolder, TheRefusalNamesTheFolder) {
    test::TempTree tree;
    const QString root = QString::fromStdString(canonicalPath(tree.root().string()));
    tree.folder("caf\xe9");
    const auto lookAlike = ChosenFolder::check(QUrl::fromLocalFile(root + QStringLiteral("/caf\uFFFD")));
    ASSERT_FALSE(lookAlike);
    EXPECT_EQ(lookAlike.error().kind, Kind::lookAlike);
    EXPECT_EQ(
        lookAlike.error().text(),
        QStringLiteral("The folder dialog cannot name %1/caf\uFFFD exactly: its name is not valid text, so "
                       "it was not used. Rename the folder in the file manager, then choose it again.")
            .arg(root));
    const auto missing = ChosenFolder::check(QUrl::fromLocalFile(root + QStringLiteral("/Gone")));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(),
              QStringLiteral("%1/Gone could not be found as a folder, so it was not used.").arg(root));
    EXPECT_EQ(ChosenFolder::check(QUrl(QStringLiteral("https://example.org/x"))).error().kind, Kind::missing);
}

} // namespace
} // namespace kelvarin
