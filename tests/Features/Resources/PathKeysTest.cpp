#include "Features/Resources/FileTexts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kelvarin {
namespace {

// A folder dialog hands a chosen folder over as a file URL whose escapes are the name's bytes; two
// names that read alike (bytes that are not UTF-8, and the replacement characters they show as)
// come back as their own bytes, never as each other's.
TEST(PathKeys, AFileURLGivesBackThePathsExactBytes) {
    struct Case {
        const char* url;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {.url = "file:///home/u/TrashMe/bad%FF%FEname.bin", .path = "/home/u/TrashMe/bad\xff\xfename.bin"},
        {.url = "file:///home/u/TrashMe/bad%EF%BF%BD%EF%BF%BDname.bin",
         .path = "/home/u/TrashMe/bad\xef\xbf\xbd\xef\xbf\xbdname.bin"},
        {.url = "file:///home/u/100%25%20done", .path = "/home/u/100% done"},
        {.url = "file:///home/u/a%23b%3Fc", .path = "/home/u/a#b?c"},
        {.url = "file://localhost/home/u/x/", .path = "/home/u/x/"},
        {.url = "file:///", .path = "/"},
        {.url = "file://server/share/x", .path = std::nullopt},
        {.url = "https://example.org/x", .path = std::nullopt},
        {.url = "file:///home/u/a%00b", .path = std::nullopt},
        {.url = "file:///home/u/x?query", .path = std::nullopt},
        {.url = "home/u/x", .path = std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const QUrl url = QUrl::fromEncoded(c.url);
        EXPECT_EQ(pathOfFileURL(url), c.path);
        // The text form a view may carry the URL in names the same bytes.
        EXPECT_EQ(pathOfFileURL(QUrl(url.toString())), c.path);
    }
}

TEST(PathKeys, APathsFileURLNamesItsExactBytes) {
    for (const std::string path :
         {"/home/u/TrashMe/bad\xff\xfename.bin", "/home/u/TrashMe/bad\xef\xbf\xbd\xef\xbf\xbdname.bin",
          "/home/u/100% #done?", "/home/u/Pictures", "/"}) {
        SCOPED_TRACE(path);
        const QUrl url = fileURLOfPath(path);
        EXPECT_TRUE(url.isLocalFile());
        EXPECT_EQ(pathOfFileURL(url), path);
        EXPECT_EQ(pathOfFileURL(QUrl(url.toString())), path);
    }
    EXPECT_EQ(fileURLOfPath("/home/u/Pictures"), QUrl::fromLocalFile(QStringLiteral("/home/u/Pictures")));
}

} // namespace
} // namespace kelvarin
