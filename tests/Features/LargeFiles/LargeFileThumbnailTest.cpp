#include "Features/HUD/FileIconProvider.h"

#include "tests/QtSupport/QtTestApp.h"
#include "tests/Support/TempTree.h"

#include <QImage>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

timespec accessTime(const std::filesystem::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_atim;
}

// The picture of an image file is decoded at the asked size and reading it leaves the file's
// access time as it was; a link to an image is not followed.
TEST(LargeFileThumbnail, AnImageIsReadScaledWithoutTouchingItsAccessTime) {
    test::testApplication();
    test::TempTree tree;
    const auto image = tree.path("Pictures/wide.png");
    std::filesystem::create_directories(image.parent_path());
    QImage source(400, 200, QImage::Format_RGB32);
    source.fill(Qt::darkCyan);
    ASSERT_TRUE(source.save(QString::fromStdString(image.string())));
    const timespec old[2] = {{1'500'000'000, 0}, {1'500'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, image.c_str(), old, 0), 0);
    std::filesystem::create_symlink(image, tree.path("Pictures/link.png"));

    FileIconProvider provider;
    const auto idOf = [](const std::filesystem::path& path, int side) {
        return FileIconProvider::thumbnailSource(path.string(), side).section(QStringLiteral("fileicon/"), 1);
    };
    QSize size;
    const QImage picture = provider.requestImage(idOf(image, 64), &size, {});
    EXPECT_EQ(picture.size(), QSize(128, 64)) << "scaled to cover the square";
    EXPECT_EQ(size, picture.size());
    EXPECT_EQ(accessTime(image).tv_sec, 1'500'000'000);

    // Through a link, or for a file that is no image, the view keeps its symbol.
    EXPECT_LE(provider.requestImage(idOf(tree.path("Pictures/link.png"), 64), nullptr, {}).width(), 1);
    EXPECT_LE(provider.requestImage(idOf(tree.file("notes.txt", 100), 64), nullptr, {}).width(), 1);
    EXPECT_LE(provider.requestImage(idOf(tree.path("missing.png"), 64), nullptr, {}).width(), 1);
}

// Which picture a row asks for: an image file's own only while it may be previewed, a package's
// theme icon only with a scan node, nothing for anything else.
TEST(LargeFileThumbnail, OnlyPreviewableImagesAndPackagesWithANodeAreRead) {
    test::testApplication();
    struct Case {
        const char* props;
        const char* source;
    };
    const Case cases[] = {
        {"kind: \"image\"; previewable: true", "image://fileicon/thumb/2f612e706e67/88"},
        {"kind: \"image\"; previewable: false", ""},
        {"kind: \"video\"; previewable: true", ""},
        {"kind: \"image\"; isPackage: true; hasNode: true", "image://fileicon/file/2f612e706e67"},
        {"kind: \"image\"; isPackage: true; hasNode: false", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.props);
        auto loaded = test::loadQmlText(QByteArray("import Kelvarin.HUD\nLargeFileThumbnail { side: 44; "
                                                   "pathHex: \"2f612e706e67\"; ") +
                                        c.props + " }");
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        EXPECT_EQ(loaded.object->property("pictureSource").toString(), QString::fromLatin1(c.source));
    }
}

} // namespace
} // namespace kelvarin
