/*
 * Checks how file and tool icons are cached, named, looked up and delivered as images. The cache
 * tests pass in counting callbacks to see when an icon is really made. The provider tests build
 * small file trees, turn a path or tool into an image source, strip the scheme and provider name
 * as the QML engine would, and request the image directly. Tests that work with images first make
 * sure the shared test application exists.
 */
#include "Features/HUD/FileIconProvider.h"
#include "Features/HUD/IconCache.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/Support/TempTree.h"

#include <QFile>
#include <QImage>
#include <QQmlEngine>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

// The width serves as a label: it tells the tests which call produced an image.
QImage imageOfWidth(int width) {
    QImage image(width, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    return image;
}

TEST(IconCache, FileIconsAreAskedOnceAndTheCacheEmptiesPastItsLimit) {
    test::testApplication();
    IconCache cache;
    int made = 0;
    // Each call makes an image one pixel wider than the last, so a width of 1 on the second
    // request proves the first image was returned again.
    const auto make = [&] { return imageOfWidth(++made); };
    EXPECT_EQ(cache.fileIcon("/a", make).width(), 1);
    EXPECT_EQ(cache.fileIcon("/a", make).width(), 1);
    EXPECT_EQ(made, 1);
    for (int i = 1; i <= 255; ++i)
        cache.fileIcon("/p" + std::to_string(i), make);
    // "/a" and the 255 numbered paths fill the cache to 256 entries without emptying it.
    EXPECT_EQ(cache.fileCount(), 256u);
    // The 257th path finds more than 255 entries: the cache starts over with it alone.
    cache.fileIcon("/new", make);
    EXPECT_EQ(cache.fileCount(), 1u);
    cache.fileIcon("/a", make);
    // One for "/a", 255 for the numbered paths, one for "/new" and one more for "/a", which was
    // lost when the cache started over: 258.
    EXPECT_EQ(made, 258);
}

TEST(IconCache, AToolWithoutAnIconIsRemembered) {
    test::testApplication();
    IconCache cache;
    int asked = 0;
    EXPECT_FALSE(cache.toolIcon("xcode", [&] { return ++asked, std::optional<QImage>(); }));
    // This callback would supply an image, but the earlier empty answer is kept and it never runs.
    // Only the first callback and this one count their calls, so one call in all is expected.
    EXPECT_FALSE(cache.toolIcon("xcode", [&] { return ++asked, std::optional(imageOfWidth(3)); }));
    EXPECT_EQ(asked, 1);
    // The remembered absence belongs to one tool name and does not affect another.
    EXPECT_EQ(cache.toolIcon("docker", [&] { return std::optional(imageOfWidth(3)); })->width(), 3);
}

TEST(FileIconProvider, IconNamesFollowWhatThePathIs) {
    test::testApplication();
    test::TempTree tree;
    tree.folder("Projects");
    tree.text("notes.txt", "plain words\n");
    tree.text("script", "#!/bin/sh\necho hi\n");
    tree.symlink("notes.txt", "latest");
    EXPECT_TRUE(FileIconProvider::iconNames(tree.path("Projects").string()).contains("folder"));
    // The names are in order of preference, so value(0) is the first choice.
    EXPECT_EQ(FileIconProvider::iconNames(tree.path("notes.txt").string()).value(0), "text-plain");
    // The content decides for a file whose name says nothing.
    EXPECT_EQ(FileIconProvider::iconNames(tree.path("script").string()).value(0),
              "application-x-shellscript");
    // The link itself is described, not the text file it points to.
    EXPECT_EQ(FileIconProvider::iconNames(tree.path("latest").string()).value(0), "inode-symlink");
    // Gone from the disk: the name alone.
    EXPECT_EQ(FileIconProvider::iconNames(tree.path("gone.pdf").string()).value(0), "application-pdf");
}

// Large Files shows when a file was last opened: looking at a file for its icon or picture must
// not open it in the access time's eyes.
TEST(FileIconProvider, ReadingAFileForItsIconOrPictureLeavesItsAccessTimeAlone) {
    test::testApplication();
    test::TempTree tree;
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const std::string image = tree.path("photo.png").string();
    ASSERT_TRUE(picture.save(QString::fromStdString(image), "PNG"));
    const std::string script = tree.text("script", "#!/bin/sh\necho hi\n").string();
    // The two files take different routes: the picture can be decoded for its thumbnail, while the
    // script has no extension and needs its content read to be named.
    for (const std::string& path : {image, script}) {
        SCOPED_TRACE(path);
        // An access time older than the change, as relatime would move on the next read.
        const timespec old[2] = {{1'000'000, 0}, {0, UTIME_OMIT}};
        // The first entry sets the access time and the second, UTIME_OMIT, leaves the modification
        // time as it is.
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
        EXPECT_FALSE(FileIconProvider::iconNames(path).isEmpty());
        FileIconProvider provider;
        QSize size;
        provider.requestImage(FileIconProvider::thumbnailSource(path, 32).mid(17), &size, {});
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_atim.tv_sec, 1'000'000);
    }
}

TEST(FileIconProvider, ToolIconsComeFromTheFirstInstalledDesktopEntry) {
    test::TempTree tree;
    tree.text("user/org.example.Second.desktop", "[Desktop Entry]\nName=Second\nIcon=second-icon\n");
    tree.text("system/org.example.Second.desktop", "[Desktop Entry]\nIcon=other\n");
    // An action group with its own Icon comes before the main group, so taking the first Icon line
    // in the file would wrongly give "action".
    tree.text("system/org.example.Third.desktop",
              "[Desktop Action new]\nIcon=action\n[Desktop Entry]\nIcon=/opt/third.png\n");
    const QStringList folders{QString::fromStdString(tree.path("user").string()),
                              QString::fromStdString(tree.path("system").string())};
    // The first name has no entry in either folder, so the search moves to the second. Both
    // folders hold that one, and the earlier folder wins over "other".
    EXPECT_EQ(FileIconProvider::desktopEntryIcon({"org.example.First", "org.example.Second"}, folders),
              std::optional<std::string>("second-icon"));
    EXPECT_EQ(FileIconProvider::desktopEntryIcon({"org.example.Third"}, folders),
              std::optional<std::string>("/opt/third.png"));
    // Joined to the system folder, this name would reach an existing entry in the user folder. A
    // name that climbs out of its folder is refused instead.
    EXPECT_EQ(
        FileIconProvider::desktopEntryIcon({"org.example.First", "../user/org.example.Second"}, folders),
        std::nullopt);
    EXPECT_EQ(FileIconProvider::desktopEntryIcon({}, folders), std::nullopt);
}

TEST(FileIconProvider, SourcesCarryTheExactBytesAndAlwaysGiveAnImage) {
    test::testApplication();
    test::TempTree tree;
    // The lone C3 byte is not valid UTF-8, and "%2F" would turn into a slash if the name were
    // percent-decoded. Either would change the path if it travelled as ordinary text.
    const std::string odd = tree.folder("caf\xC3 %2F").string();
    const QString source = FileIconProvider::fileSource(odd);
    ASSERT_TRUE(source.startsWith("image://fileicon/file/"));
    const QString id = source.mid(QStringLiteral("image://fileicon/").size());
    // After "file/" the id is the path's bytes in hex, which survive the trip through a QString
    // unchanged.
    EXPECT_EQ(QByteArray::fromHex(id.mid(5).toLatin1()).toStdString(), odd);

    FileIconProvider provider;
    QSize size;
    EXPECT_FALSE(provider.requestImage(id, &size, {}).isNull());
    EXPECT_FALSE(size.isEmpty());
    // A tool no desktop entry names has no icon: one transparent pixel, for the view's fallback.
    const QImage none =
        provider.requestImage(FileIconProvider::toolSource("no.such.tool").mid(17), &size, {});
    EXPECT_EQ(none.size(), QSize(1, 1));

    QQmlEngine engine;
    FileIconProvider::install(engine);
    auto* installed = engine.imageProvider(FileIconProvider::providerName);
    FileIconProvider::install(engine);
    // The same pointer shows that a second install keeps the existing provider. Replacing it would
    // make the engine delete the first one.
    EXPECT_EQ(engine.imageProvider(FileIconProvider::providerName), installed);
}

// A gzip stream is only a picture when it is a compressed drawing: asking for a ".gz" file's
// picture neither draws one nor lets the SVG reader log that it could not inflate it.
TEST(FileIconProvider, OnlyACompressedDrawingAmongGzipFilesIsReadAsAPicture) {
    test::testApplication();
    test::TempTree tree;
    const QByteArray drawing = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
                               R"(<rect width="16" height="16" fill="red"/></svg>)";
    // Writes the content to a side file and compresses it with the gzip command, which must be on
    // the PATH. The file is closed first so that gzip sees all of it. The shell command puts paths
    // in single quotes, so names must not contain one.
    const auto gzipped = [&](const std::string& name, const QByteArray& content) {
        const std::string path = tree.path(name).string();
        const std::string plain = path + ".in";
        QFile file(QString::fromStdString(plain));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        EXPECT_EQ(std::system(("gzip -c '" + plain + "' > '" + path + "'").c_str()), 0);
        return path;
    };
    const std::string manual = gzipped("ls.1.gz", "ls - list directory contents\n");
    const std::string icon = gzipped("icon.svgz", drawing);

    // Static because a Qt message handler is a plain function pointer, so its lambda cannot
    // capture a local. Clearing it keeps messages from an earlier run in the same process out.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { logged.append(message); });
    FileIconProvider provider;
    QSize size;
    const QImage manualPicture =
        provider.requestImage(FileIconProvider::thumbnailSource(manual, 32).mid(17), &size, {});
    const QImage iconPicture =
        provider.requestImage(FileIconProvider::thumbnailSource(icon, 32).mid(17), &size, {});
    // Restored before the checks, since a failing ASSERT returns at once and would leave the
    // handler installed for later tests.
    qInstallMessageHandler(previous);

    EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();
    ASSERT_FALSE(iconPicture.isNull());
    // A strongly red middle pixel shows that the drawing itself was inflated and rendered.
    EXPECT_GT(qRed(iconPicture.pixel(iconPicture.width() / 2, iconPicture.height() / 2)), 200);
    EXPECT_FALSE(manualPicture.isNull()); // its theme icon
}

} // namespace
} // namespace kelvarin
