#include "Features/HUD/Theme.h"
#include "Features/Review/ReviewStore.h"
#include "Features/Shell/ReviewStoreLink.h"
#include "Features/Shell/RootView.h"
#include "tests/Cleanup/ReviewItemFixture.h"
#include "tests/Features/Shell/RoadTestSupport.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/Support/TempTree.h"

#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

// Every warning the process writes while the walk runs, QML's and the program's own categories
// alike ("hud: no symbol named …" is not a QML engine warning).
struct WarningLog {
    static inline std::mutex mutex;
    static inline QStringList lines;
    QtMessageHandler previous = qInstallMessageHandler(record);
    ~WarningLog() { qInstallMessageHandler(previous); }

    static void record(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type == QtDebugMsg || type == QtInfoMsg)
            return;
        // The offscreen platform's own notes are not the program's, nor is the city's note that
        // this platform's software scene graph has no OpenGL to draw it with.
        if (context.category && QLatin1String(context.category).startsWith(QLatin1String("qt.qpa")))
            return;
        if (message.contains(QLatin1String("does not draw with OpenGL")))
            return;
        std::lock_guard lock(mutex);
        lines << QString::fromLatin1(context.category ? context.category : "") + QStringLiteral(": ") +
                     message;
    }
    static QStringList taken() {
        std::lock_guard lock(mutex);
        return std::exchange(lines, {});
    }
};

// The whole window over a home of its own with one item waiting in Review.
struct WalkedWindow {
    test::TempTree tree;
    fs::path home = test::useOwnHome(tree);
    test::OwnReviewStore own{tree.path("history/history.sqlite"), home.string()};
    std::optional<test::EmptyRoadRoot> road;
    std::optional<WarningLog> log; // from the window's loading on, when asked
    test::LoadedQml loaded;

    explicit WalkedWindow(bool logsWarnings = false) {
        own.store.add({test::measuredItem(tree.file("home/.cache/app/blob.bin", 8192))}, {});
        road.emplace(own);
        if (logsWarnings)
            log.emplace();
        loaded = test::loadWindow(&road->root, &own.store);
    }
    void settle() {
        for (int round = 0; round < 5; ++round)
            loaded.settle();
        test::waitFor([&] { return own.queue.isIdle(); });
        loaded.settle();
    }
};

// A walk through the whole window: every section's screen, the Cleanup section's two pages and
// the tray, in both schemes and at both window sizes people use, writes no warning at all.
TEST(SectionWalk, EverySectionsScreenLoadsWithoutAWarning) {
    WalkedWindow window(true);
    ASSERT_TRUE(window.loaded.object) << window.loaded.warningText().toStdString();
    auto& loaded = window.loaded;
    ReviewStore& store = window.own.store;
    RootView& root = window.road->root;
    const auto settle = [&] { window.settle(); };
    settle();
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{1280, 800}, Size{1920, 1080}}) {
        loaded.window->resize(size.width, size.height);
        loaded.object->setProperty("width", size.width);
        loaded.object->setProperty("height", size.height);
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            Theme::instance().forceScheme(scheme);
            for (const auto& [section, name] : enumNames<SidebarSection>) {
                SCOPED_TRACE(std::string(name) + " at " + std::to_string(size.width) +
                             (scheme == ColorScheme::dark ? ", dark" : ", light"));
                root.navigator().setSelection(section);
                settle();
                if (section == SidebarSection::cleanup)
                    for (const CleanupPage page : {CleanupPage::trash, CleanupPage::system}) {
                        root.navigator().setCleanupPage(page);
                        settle();
                    }
                const QStringList warnings = loaded.warnings().isEmpty()
                                                 ? WarningLog::taken()
                                                 : WarningLog::taken() << loaded.warningText();
                loaded.errors->clear();
                EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
            }
            store.setTrayOpen(true);
            settle();
            store.setTrayOpen(false);
            settle();
            EXPECT_TRUE(WarningLog::taken().isEmpty() && loaded.warnings().isEmpty())
                << "the tray: " << loaded.warningText().toStdString();
        }
    }
    Theme::instance().forceScheme(std::nullopt);
}

// Names, paths and labels come from the disk: a file named "<u>x" or "a &lt; b" is drawn as
// written, never as markup (rich text could also fetch an image a name points at). Every text of
// the program's own views in every section, and the tips attached to them, is plain.
TEST(SectionWalk, NoTextOfTheWindowIsReadAsMarkup) {
    WalkedWindow window;
    ASSERT_TRUE(window.loaded.object) << window.loaded.warningText().toStdString();
    auto& loaded = window.loaded;
    ReviewStore& store = window.own.store;
    RootView& root = window.road->root;
    const auto settle = [&] { window.settle(); };
    const auto ownTexts = [&] {
        return test::itemsWhere(loaded.object.get(), [](QQuickItem* item) {
            const QQmlContext* context = qmlContext(item);
            return item->inherits("QQuickText") && context &&
                   context->baseUrl().toString().contains(QLatin1String("/Kelvarin/"));
        });
    };
    std::size_t seen = 0;
    store.setTrayOpen(true);
    settle();
    for (const auto& [section, name] : enumNames<SidebarSection>) {
        SCOPED_TRACE(std::string(name));
        root.navigator().setSelection(section);
        settle();
        for (QQuickItem* text : ownTexts()) {
            ++seen;
            EXPECT_EQ(text->property("textFormat").toInt(), Qt::PlainText)
                << qmlContext(text)->baseUrl().toString().toStdString() << ": "
                << text->property("text").toString().toStdString();
        }
    }
    EXPECT_GT(seen, 100u);

    // An item of the frame's own file, whose imports hold the controls' ToolTip.
    QObject* slot = test::findNamed(loaded.object.get(), QStringLiteral("sectionSlot"));
    ASSERT_TRUE(slot);
    QQmlExpression tip(qmlContext(slot), slot, QStringLiteral("ToolTip.toolTip.contentItem.textFormat"));
    const QVariant format = tip.evaluate();
    ASSERT_FALSE(tip.hasError()) << tip.error().toString().toStdString();
    ASSERT_TRUE(format.isValid());
    EXPECT_EQ(format.toInt(), Qt::PlainText);
}

} // namespace
} // namespace kelvarin
