#include "Features/HUD/IconThemeIndex.h"
#include "Features/HUD/FileIconProvider.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/Support/ScopedVariable.h"
#include "tests/Support/TempTree.h"
#include "tests/Support/Watchdog.h"

#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

namespace kelvarin {
namespace {

// Runs `body` on a thread of its own and says whether it ended within a few seconds; one that
// never ends is left to the watchdog, which ends the program.
bool endsAtOnce(const char* what, const std::function<void()>& body) {
    const test::Watchdog watchdog(what, std::chrono::seconds(30));
    auto done = std::async(std::launch::async, body);
    const bool ended = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    done.get();
    return ended;
}

// Qt reads each theme's index whole and opens it and the icon cache with a blocking open: a
// folder holding one Qt would wait on for good, or read without end, is refused, without waiting.
TEST(IconThemeIndex, AFolderWithAnIndexOrCacheQtCouldNotReadIsRefused) {
    struct Case {
        const char* name;
        std::function<void(test::TempTree&)> make;
        bool usable;
    };
    const Case cases[] = {
        {"a theme with an index",
         [](test::TempTree& t) { t.text("icons/hicolor/index.theme", "[Icon Theme]\n"); }, true},
        {"a theme without an index", [](test::TempTree& t) { t.folder("icons/hicolor/48x48/apps"); }, true},
        {"an index through a link to a file",
         [](test::TempTree& t) {
             t.text("real.theme", "[Icon Theme]\n");
             t.symlink(t.path("real.theme").string(), "icons/default/index.theme");
         },
         true},
        {"a regular icon cache", [](test::TempTree& t) { t.file("icons/hicolor/icon-theme.cache", 4096); },
         true},
        {"a file beside the themes", [](test::TempTree& t) { t.text("icons/README", "about"); }, true},
        {"no folder at all", [](test::TempTree&) {}, true},
        {"an index that is a FIFO", [](test::TempTree& t) { t.fifo("icons/hicolor/index.theme"); }, false},
        {"an index through a link to a FIFO",
         [](test::TempTree& t) {
             t.fifo("pipe");
             t.symlink(t.path("pipe").string(), "icons/Adwaita/index.theme");
         },
         false},
        {"an index past the limit",
         [](test::TempTree& t) { t.sparseFile("icons/hicolor/index.theme", IconThemeIndex::indexLimit + 1); },
         false},
        {"an index that is a folder", [](test::TempTree& t) { t.folder("icons/hicolor/index.theme"); },
         false},
        {"an icon cache that is a FIFO", [](test::TempTree& t) { t.fifo("icons/hicolor/icon-theme.cache"); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempTree tree;
        c.make(tree);
        // A second theme beside, always fine, changes nothing.
        if (std::filesystem::exists(tree.path("icons")))
            tree.text("icons/breeze/index.theme", "[Icon Theme]\nInherits=hicolor\n");
        bool usable = !c.usable;
        EXPECT_TRUE(
            endsAtOnce(c.name, [&] { usable = IconThemeIndex::isUsable(tree.path("icons").string()); }));
        EXPECT_EQ(usable, c.usable);
    }
}

// Qt opens a theme's index by name, so a folder it may enter but not list (mode 0311) still hands
// it a FIFO there; what such a folder holds cannot be checked, so it is left out whatever it holds.
// Root lists every folder: the user's view is taken in an unprivileged child.
TEST(IconThemeIndex, AFolderThatCannotBeListedIsLeftOut) {
    struct Case {
        const char* name;
        std::function<void(test::TempTree&)> make;
        bool usable;
    };
    const Case cases[] = {
        {"a folder that can be entered but not listed, with a FIFO index",
         [](test::TempTree& t) {
             t.fifo("icons/hicolor/index.theme");
             t.folder("icons", 0311);
         },
         false},
        {"a folder that can be entered but not listed, with a regular index",
         [](test::TempTree& t) {
             t.text("icons/hicolor/index.theme", "[Icon Theme]\n");
             t.folder("icons", 0311);
         },
         false},
        {"a folder that can be neither entered nor listed",
         [](test::TempTree& t) { t.unreadableFolder("icons"); }, false},
        {"a folder that can be listed",
         [](test::TempTree& t) { t.text("icons/hicolor/index.theme", "[Icon Theme]\n"); }, true},
        {"no folder at all", [](test::TempTree&) {}, true},
        {"a file in the folder's place", [](test::TempTree& t) { t.text("icons", "not a folder"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempTree tree;
        c.make(tree);
        int status = -1;
        EXPECT_TRUE(endsAtOnce(c.name, [&] {
            status = test::runWithoutPrivileges(
                [&] { return IconThemeIndex::isUsable(tree.path("icons").string()) ? 1 : 0; });
        }));
        EXPECT_EQ(status, c.usable ? 1 : 0);
    }
}

// The folders handed to Qt's icon loader are checked first: one whose theme index is a FIFO is
// left out of the search paths before any icon is looked up, so neither the lookup nor the loader
// thread waits, and the other folders stay.
TEST(FileIconProvider, AThemeFolderWhoseIndexIsAFifoIsLeftOutBeforeAnyLookup) {
    test::testApplication();
    test::TempTree tree;
    const std::string theme = "kelvarin-test-theme";
    tree.text("good/" + theme + "/index.theme", "[Icon Theme]\nName=Test\nDirectories=\n");
    tree.fifo("bad/" + theme + "/index.theme");
    const QString good = QString::fromStdString(tree.path("good").string());
    const QString bad = QString::fromStdString(tree.path("bad").string());
    const QStringList paths = QIcon::themeSearchPaths();
    const QString name = QIcon::themeName();
    // The FIFO first: Qt reads the first index it finds.
    QIcon::setThemeSearchPaths({bad, good});
    QIcon::setThemeName(QString::fromStdString(theme));

    const std::string file = tree.text("notes.txt", "words\n").string();
    FileIconProvider provider;
    EXPECT_TRUE(endsAtOnce("an icon lookup", [&] {
        QSize size;
        provider.requestImage(FileIconProvider::fileSource(file).mid(17), &size, {});
    }));
    EXPECT_EQ(QIcon::themeSearchPaths(), QStringList{good});

    QIcon::setThemeName(name);
    QIcon::setThemeSearchPaths(paths);
}

// A FIFO where a picture or a tool's icon file should be is refused at once: the loader thread
// never waits for a writer.
TEST(FileIconProvider, AFifoInPlaceOfAPictureOrAnIconFileIsNeverWaitedOn) {
    test::testApplication();
    test::TempTree tree;
    const std::string fifo = tree.fifo("photo.png").string();
    tree.text("data/applications/org.example.Piped.desktop",
              "[Desktop Entry]\nName=Piped\nIcon=" + fifo + "\n");
    const ScopedVariable data("XDG_DATA_HOME", tree.path("data").c_str());
    FileIconProvider provider;
    for (const QString& source : {FileIconProvider::thumbnailSource(fifo, 32),
                                  FileIconProvider::applicationSource("org.example.Piped")}) {
        SCOPED_TRACE(source.toStdString());
        QImage image;
        EXPECT_TRUE(endsAtOnce("a picture", [&] {
            QSize size;
            image = provider.requestImage(source.mid(17), &size, {});
        }));
        EXPECT_EQ(image.size(), QSize(1, 1));
    }
}

} // namespace
} // namespace kelvarin
