#include "Features/HUD/FileIconProvider.h"

#include "tests/QtSupport/HeldPictures.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/Support/TempTree.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickWindow>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <mutex>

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

// A bundle folder shows the icon it carries, named by its CFBundleIconFile with or without
// ".icns"; a name that leaves its Resources folder, or a Resources folder that is a link, is never
// read and the folder keeps the theme's icon.
TEST(LargeFileThumbnail, ABundleShowsTheIconItCarries) {
    test::testApplication();
    test::TempTree tree;
    QImage red(256, 256, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const auto icon = [&](std::string_view relative) {
        const auto path = tree.path(relative);
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(red.save(QString::fromStdString(path.string()), "icns"));
    };
    const auto bundle = [&](std::string_view name, std::string_view iconFile) {
        tree.text(std::string(name) + "/Contents/Info.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                  "<key>CFBundleIconFile</key><string>" +
                      std::string(iconFile) + "</string></dict></plist>\n");
        return tree.path(name);
    };
    icon("Plain.app/Contents/Resources/AppIcon.icns");
    icon("Named.app/Contents/Resources/Tool.icns");
    icon("Elsewhere/Stolen.icns");
    icon("Elsewhere/Resources/AppIcon.icns");
    std::filesystem::create_directories(tree.path("Linked.app/Contents"));
    tree.symlink(tree.path("Elsewhere/Resources").string(), "Linked.app/Contents/Resources");
    std::filesystem::create_directories(tree.path("Escaping.app/Contents/Resources"));
    std::filesystem::create_directories(tree.path("Bare.app"));
    struct Case {
        std::filesystem::path bundle;
        bool ownIcon;
    };
    const Case cases[] = {
        {bundle("Plain.app", "AppIcon"), true},
        {bundle("Named.app", "Tool.icns"), true},
        {bundle("Linked.app", "AppIcon"), false},
        {bundle("Escaping.app", "../../../Elsewhere/Stolen.icns"), false},
        {tree.path("Bare.app"), false},
    };
    FileIconProvider provider;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundle.filename().string());
        const QString id =
            FileIconProvider::thumbnailSource(c.bundle.string(), 88).section(QStringLiteral("fileicon/"), 1);
        const QImage picture = provider.requestImage(id, nullptr, {});
        const bool isRed = picture.width() > 1 &&
                           picture.pixelColor(picture.width() / 2, picture.height() / 2) == QColor(Qt::red);
        EXPECT_EQ(isRed, c.ownIcon);
        if (c.ownIcon) {
            EXPECT_EQ(picture.size(), QSize(88, 88)) << "fitted to the asked side";
        }
    }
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
        {"kind: \"image\"; isPackage: true; hasNode: true", "image://fileicon/thumb/2f612e706e67/88"},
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

// One thumbnail in a shown window of an engine whose "fileicon" provider is `pictures`.
struct HostedThumbnail {
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> item;

    explicit HostedThumbnail(test::HeldPictures* pictures) {
        test::testApplication();
        engine = std::make_unique<QQmlEngine>();
        test::prepareEngine(*engine);
        engine->addImageProvider(QLatin1String(FileIconProvider::providerName), pictures);
        QQmlComponent component(engine.get());
        component.setData("import Kelvarin.HUD\nLargeFileThumbnail { side: 44; kind: \"image\"; "
                          "symbol: \"photo\" }",
                          QUrl(QStringLiteral("qrc:/inline.qml")));
        item.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!item)
            return;
        window = std::make_unique<QQuickWindow>();
        window->resize(100, 100);
        item->setParentItem(window->contentItem());
        window->show();
    }
    ~HostedThumbnail() {
        item.reset();
        window.reset();
    }

    // The width of the picture the thumbnail shows, 0 while it shows its symbol.
    int shownWidth() const {
        const QObject* picture = test::findNamed(item.get(), QStringLiteral("thumbnailPicture"));
        if (!picture || !picture->property("hasIcon").toBool())
            return 0;
        const auto images = test::itemsWhere(const_cast<QObject*>(picture),
                                             [](QQuickItem* i) { return i->inherits("QQuickImage"); });
        return images.empty() ? 0 : int(images.front()->implicitWidth());
    }
};

using test::eventually;
using test::runFor;

// While a row's facts are read it asks for no picture; once it may be previewed it asks once, and
// a change that leaves its id alone asks nothing more.
TEST(LargeFileThumbnail, ARowThatStopsCheckingLoadsItsPictureOnce) {
    auto* pictures = new test::HeldPictures;
    HostedThumbnail hosted(pictures);
    ASSERT_TRUE(hosted.item);
    hosted.item->setProperty("pathHex", QStringLiteral("aa"));
    hosted.item->setProperty("previewable", false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(pictures->asked().empty());

    hosted.item->setProperty("previewable", true);
    ASSERT_TRUE(eventually([&] { return pictures->asked().size() == 1; }));
    EXPECT_EQ(pictures->asked().front(), QStringLiteral("thumb/aa/88"));
    pictures->answer(0, 30);
    ASSERT_TRUE(eventually([&] { return hosted.shownWidth() == 30; }));

    hosted.item->setProperty("tint", QStringLiteral("media"));
    hosted.item->setProperty("symbol", QStringLiteral("film"));
    runFor(300);
    EXPECT_EQ(pictures->asked().size(), 1u);
    EXPECT_EQ(hosted.shownWidth(), 30);
}

// A reused row that moved on to another file shows only that file's picture, whatever order the
// reads finish in.
TEST(LargeFileThumbnail, ASlowFirstReadNeverReplacesTheNextPicture) {
    auto* pictures = new test::HeldPictures;
    HostedThumbnail hosted(pictures);
    ASSERT_TRUE(hosted.item);
    hosted.item->setProperty("previewable", true);
    hosted.item->setProperty("pathHex", QStringLiteral("aa"));
    ASSERT_TRUE(eventually([&] { return pictures->asked().size() == 1; }));
    hosted.item->setProperty("pathHex", QStringLiteral("bb"));
    ASSERT_TRUE(eventually([&] { return pictures->asked().size() == 2; }));
    EXPECT_EQ(pictures->asked().back(), QStringLiteral("thumb/bb/88"));

    pictures->answer(1, 20);
    ASSERT_TRUE(eventually([&] { return hosted.shownWidth() == 20; }));
    pictures->answer(0, 30);
    runFor(300);
    EXPECT_EQ(hosted.shownWidth(), 20);
}

} // namespace
} // namespace kelvarin
