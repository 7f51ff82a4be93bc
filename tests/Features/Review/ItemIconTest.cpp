/*
 * Loads an ItemIcon in QML and tells by its letter "O" whether the owner's icon was found: the
 * letter hides once the icon shows and stays otherwise. The applications and their icons lie in a
 * temporary tree that XDG_DATA_HOME points into.
 */
#include "Features/HUD/FileIconProvider.h"
#include "Rules/AppCatalog.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/Support/TempTree.h"

#include <QIcon>
#include <QImage>
#include <QQuickItem>
#include <QTest>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

std::string appImageBytes() {
    // Split in two, since in one literal the E would be read as a further hex digit of the escape.
    std::string bytes = "\x7F"
                        "ELF";
    bytes.append(4, '\x02');
    // This mark has to lie at offset 8: four bytes of ELF magic and four more come before it.
    bytes += "AI\x02";
    bytes.append(64, '\0');
    return bytes;
}

struct IconHome {
    test::TempTree tree;
    // Made from the tree, so it must stay declared after it.
    std::string dataHome = tree.folder("data").string();

    IconHome() {
        test::testApplication();
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        QIcon::setThemeName(QStringLiteral("hicolor"));
    }
    ~IconHome() { ::unsetenv("XDG_DATA_HOME"); }
};

// Returns void because ASSERT_TRUE needs it; a failed save ends this function but not the test
// that called it.
void writePicture(const std::filesystem::path& path, QColor color) {
    std::filesystem::create_directories(path.parent_path());
    QImage picture(48, 48, QImage::Format_ARGB32);
    picture.fill(color);
    ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
}

// The owner's icon comes by its source, which holds the path's bytes: a name that is not UTF-8
// shows its own icon too.
TEST(ItemIcon, ShowsTheOwnersAppIconElseItsInitial) {
    IconHome home;
    std::vector<std::string> apps;
    for (const char* name : {"Owner.AppImage", "Own\xff\xfe"
                                               "er.AppImage"}) {
        apps.push_back(home.tree.text(std::string("home/Applications/") + name, appImageBytes()).string());
        // The file name carries the ID made from the application's whole path, so the two
        // applications have an icon each.
        writePicture(home.tree.path("data/icons/hicolor/64x64/apps/appimagekit_" +
                                    AppCatalog::integrationID(apps.back()) + ".png"),
                     Qt::red);
    }
    struct Case {
        std::string path;
        bool showsIcon;
    };
    const Case cases[] = {{apps[0], true},
                          {apps[1], true},
                          {home.tree.path("home/Applications/gone.AppImage").string(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto loaded = test::loadQmlText("import Kelvarin.Review\nItemIcon { side: 34; ownerName: \"Owner\" }",
                                        {{"ownerIcon", FileIconProvider::appSource(c.path)}});
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        const auto initials = test::itemsWhere(loaded.object.get(), [](QQuickItem* item) {
            return item->property("text").toString() == QStringLiteral("O");
        });
        ASSERT_EQ(initials.size(), 1u);
        if (c.showsIcon) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !initials[0]->isVisible(); }, 5000));
        } else {
            // Nothing signals that no icon will come, so the letter is checked after a pause in
            // which one could have loaded.
            QTest::qWait(300);
            EXPECT_TRUE(initials[0]->isVisible());
        }
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    }
}

} // namespace
} // namespace kelvarin
