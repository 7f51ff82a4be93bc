#include "Features/HUD/AppIconRegistry.h"
#include "Features/HUD/FileIconProvider.h"
#include "Rules/AppCatalog.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/Support/TempTree.h"

#include <QIcon>
#include <QImage>
#include <QQuickItem>
#include <QTest>

#include <cstdlib>

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using test::TempTree;

std::string appImageBytes() {
    std::string bytes = "\x7F"
                        "ELF";
    bytes.append(4, '\x02');
    bytes += "AI\x02";
    bytes.append(64, '\0');
    return bytes;
}

void writePicture(const std::filesystem::path& path, QColor color, int side = 48) {
    std::filesystem::create_directories(path.parent_path());
    QImage picture(side, side, QImage::Format_ARGB32);
    picture.fill(color);
    ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
}

QColor centre(const QImage& image) {
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

QImage requestApp(const std::string& path) {
    FileIconProvider provider;
    QSize size;
    const QString source = FileIconProvider::appSource(path);
    return provider.requestImage(source.mid(QStringLiteral("image://fileicon/").size()), &size, {});
}

// A home with its own data folder and Flatpak installation, set in the environment the provider
// reads, with the hicolor theme the offscreen platform does not name by itself.
struct IconHome {
    TempTree tree;
    std::string dataHome = tree.folder("data").string();
    std::string userInstallation = tree.folder("flatpak").string();

    IconHome() {
        test::testApplication();
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        ::setenv("FLATPAK_USER_DIR", userInstallation.c_str(), 1);
        QIcon::setThemeName(QStringLiteral("hicolor"));
    }
    ~IconHome() {
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("FLATPAK_USER_DIR");
    }
};

TEST(AppIcon, ResolvesEachKindOfIconAndFallsBackToThePlaceholder) {
    IconHome home;
    // An absolute Icon in a desktop file the path names.
    writePicture(home.tree.path("opt/tool/icon.png"), Qt::red);
    const std::string entry =
        home.tree
            .text("data/applications/tool.desktop",
                  "[Desktop Entry]\nType=Application\nName=Tool\nExec=/opt/tool/run\nIcon=" +
                      home.tree.path("opt/tool/icon.png").string() + "\n")
            .string();
    EXPECT_EQ(centre(requestApp(entry)), QColor(Qt::red));

    // A theme name that only the user installation's exported icons hold, for a deploy folder.
    writePicture(home.tree.path("flatpak/exports/share/icons/hicolor/48x48/apps/org.example.OnlyFlatpak.png"),
                 Qt::green);
    home.tree.text("flatpak/exports/share/icons/hicolor/index.theme",
                   "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\n"
                   "Context=Applications\nType=Threshold\n");
    const std::string deploy = home.tree.folder("flatpak/app/org.example.OnlyFlatpak/x86_64/stable").string();
    EXPECT_EQ(centre(requestApp(deploy)), QColor(Qt::green));

    // A snap's icon: the absolute file its entry names, known from the catalog.
    writePicture(home.tree.path("snap/tiny/12/meta/gui/icon.png"), Qt::blue);
    InstalledApp snap{.path = home.tree.path("snap/tiny").string(), .name = "tiny"};
    snap.kind = AppSourceKind::snap;
    snap.icon = home.tree.path("snap/tiny/12/meta/gui/icon.png").string();
    home.tree.folder("snap/tiny");
    AppIconRegistry::shared().remember({snap});
    EXPECT_EQ(centre(requestApp(snap.path)), QColor(Qt::blue));

    // An AppImage's integration icon, the largest not above the asked size.
    const std::string appImage = home.tree.text("home/Applications/Tool.AppImage", appImageBytes()).string();
    const std::string md5 = AppCatalog::integrationID(appImage);
    writePicture(home.tree.path("data/icons/hicolor/32x32/apps/appimagekit_" + md5 + "_tool.png"), Qt::yellow,
                 32);
    writePicture(home.tree.path("data/icons/hicolor/128x128/apps/appimagekit_" + md5 + "_tool.png"), Qt::cyan,
                 128);
    writePicture(home.tree.path("data/icons/hicolor/512x512/apps/appimagekit_" + md5 + "_tool.png"), Qt::gray,
                 512);
    EXPECT_EQ(centre(requestApp(appImage)), QColor(Qt::cyan));

    // A link as the Icon is not followed; nothing else names an icon: the generic program icon
    // when the theme has one, else one transparent pixel for the placeholder.
    home.tree.symlink(home.tree.path("opt/tool/icon.png").string(), "opt/linked.png");
    const std::string linked =
        home.tree
            .text("data/applications/linked.desktop", "[Desktop Entry]\nType=Application\nName=L\nIcon=" +
                                                          home.tree.path("opt/linked.png").string() + "\n")
            .string();
    const QImage fallback = requestApp(linked);
    if (!QIcon::hasThemeIcon(QStringLiteral("application-x-executable")))
        EXPECT_EQ(fallback.size(), QSize(1, 1));
    else
        EXPECT_NE(centre(fallback), QColor(Qt::red));
    EXPECT_EQ(FileIconProvider::appSource("relative/path"), QString());
}

// When a platform theme keeps its own search path, the exported icons are read by name and size.
TEST(AppIcon, AnExportedIconIsFoundByNameAndSizeWithoutTheTheme) {
    TempTree tree;
    const std::string icons = tree.folder("exports/share/icons").string();
    for (const char* size : {"32x32", "64x64", "256x256"})
        tree.text(std::string("exports/share/icons/hicolor/") + size + "/apps/org.example.Fake.png", "png");
    tree.text("exports/share/icons/hicolor/64x64/apps/org.example.Other.png", "png");
    EXPECT_EQ(AppIconRegistry::exportedIcon(icons, "org.example.Fake", 128),
              icons + "/hicolor/64x64/apps/org.example.Fake.png");
    EXPECT_EQ(AppIconRegistry::exportedIcon(icons, "org.example.Fake", 16),
              icons + "/hicolor/32x32/apps/org.example.Fake.png");
    tree.text("exports/share/icons/hicolor/scalable/apps/org.example.Fake.svg", "<svg/>");
    EXPECT_EQ(AppIconRegistry::exportedIcon(icons, "org.example.Fake", 128),
              icons + "/hicolor/scalable/apps/org.example.Fake.svg");
    EXPECT_EQ(AppIconRegistry::exportedIcon(icons, "org.example.Missing", 128), "");
    EXPECT_EQ(AppIconRegistry::exportedIcon(icons, "../hicolor/64x64/apps/org.example.Fake", 128), "");
    // The folders' listings are kept between icons, yet an icon installed right after one is found.
    tree.text("exports/share/icons/hicolor/64x64/apps/org.example.Missing.png", "png");
    EXPECT_EQ(AppIconRegistry::exportedIcon(icons, "org.example.Missing", 128),
              icons + "/hicolor/64x64/apps/org.example.Missing.png");
}

TEST(AppIcon, LoadsOffTheMainThreadAndKeepsTheOldIconUntilTheNewOneArrives) {
    IconHome home;
    const std::string first = home.tree.text("home/Applications/First.AppImage", appImageBytes()).string();
    const std::string second = home.tree.text("home/Applications/Second.AppImage", appImageBytes()).string();
    writePicture(home.tree.path("data/icons/hicolor/64x64/apps/appimagekit_" +
                                AppCatalog::integrationID(first) + ".png"),
                 Qt::red);
    writePicture(home.tree.path("data/icons/hicolor/64x64/apps/appimagekit_" +
                                AppCatalog::integrationID(second) + ".png"),
                 Qt::blue);
    AppIconRegistry::mainThreadReads = 0;

    auto loaded = test::loadQmlText("import Kelvarin.HUD\nAppIcon { side: 38 }",
                                    {{"source", FileIconProvider::appSource(first)}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    QObject* icon = loaded.object.get();
    // The first icon may already have arrived while the view was being made; only its arrival is awaited.
    EXPECT_TRUE(QTest::qWaitFor([&] { return icon->property("hasIcon").toBool(); }, test::waitLimitMs));
    EXPECT_EQ(icon->property("shownSource").toString(), FileIconProvider::appSource(first));

    icon->setProperty("source", FileIconProvider::appSource(second));
    // The new icon is still loading: the old one stays drawn.
    EXPECT_TRUE(icon->property("hasIcon").toBool());
    EXPECT_EQ(icon->property("shownSource").toString(), FileIconProvider::appSource(first));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return icon->property("shownSource").toString() == FileIconProvider::appSource(second); },
        test::waitLimitMs));
    EXPECT_TRUE(icon->property("hasIcon").toBool());

    // No source: the placeholder.
    icon->setProperty("source", QString());
    EXPECT_FALSE(icon->property("hasIcon").toBool());
    EXPECT_EQ(AppIconRegistry::mainThreadReads.load(), 0);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

} // namespace
} // namespace kelvarin
