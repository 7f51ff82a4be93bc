#include "Features/Applications/ApplicationsModel.h"
#include "Features/Resources/SizeTexts.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/TempTree.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvarin {
namespace {

QQuickItem* named(QObject* root, const char* name) {
    return qobject_cast<QQuickItem*>(test::findNamed(root, QString::fromLatin1(name)));
}

bool shown(QObject* root, const char* name) {
    const QQuickItem* item = named(root, name);
    return item != nullptr && item->isVisible();
}

void click(test::LoadedQml& loaded, QQuickItem* item) {
    ASSERT_TRUE(item);
    QTest::mouseClick(loaded.window.get(), Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    loaded.settle();
}

// A model over an empty folder's session, without apps or Review: the controls only write its
// search and sort.
struct BareModel {
    test::TempTree tree;
    std::unique_ptr<ScanSession> session = test::makeSession(tree.folder("root").string());
    ApplicationsModel model{*session, nullptr, ApplicationsModel::Dependencies{}};
};

// Ctrl+F puts the focus in the field; the clear button shows exactly while there is a search and
// leaves the focus where it is; the sort label follows the model whoever changed it, and the menu
// writes the order, a second choice of the same one notifying nothing.
TEST(ApplicationsControls, SearchFocusClearingAndSorting) {
    test::testApplication();
    BareModel bare;
    ApplicationsModel& model = bare.model;
    auto loaded = test::loadQml(QUrl("qrc:/Kelvarin/Applications/ApplicationsControls.qml"),
                                // Tall enough for the menu to open inside the window.
                                {{"model", QVariant::fromValue(&model)}, {"width", 430}, {"height", 400}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();
    QQuickItem* field = named(loaded.object.get(), "applicationsSearch");
    ASSERT_TRUE(field);
    EXPECT_FALSE(field->hasActiveFocus());
    loaded.window->requestActivate();
    QTest::keyClick(loaded.window.get(), Qt::Key_F, Qt::ControlModifier);
    loaded.settle();
    EXPECT_TRUE(field->hasActiveFocus());

    EXPECT_FALSE(shown(loaded.object.get(), "clearSearch"));
    QTest::keyClick(loaded.window.get(), Qt::Key_V);
    loaded.settle();
    EXPECT_EQ(model.searchText(), "v");
    EXPECT_TRUE(shown(loaded.object.get(), "clearSearch"));
    click(loaded, named(loaded.object.get(), "clearSearch"));
    EXPECT_EQ(model.searchText(), "");
    EXPECT_EQ(field->property("text").toString(), "");
    EXPECT_FALSE(shown(loaded.object.get(), "clearSearch"));
    EXPECT_TRUE(field->hasActiveFocus());

    const auto label = [&] { return named(loaded.object.get(), "sortLabel")->property("text").toString(); };
    EXPECT_EQ(label(), "Size");
    model.setSort(ApplicationsSort::lastUsed);
    loaded.settle();
    EXPECT_EQ(label(), "Last opened");

    QSignalSpy sorted(&model, &ApplicationsModel::sortChanged);
    const auto choose = [&](const char* choice) {
        click(loaded, named(loaded.object.get(), "sortMenuButton"));
        QObject* menu = test::findNamed(loaded.window.get(), "sortMenu");
        ASSERT_TRUE(menu);
        EXPECT_TRUE(menu->property("visible").toBool());
        QQuickItem* heading = named(loaded.window.get(), "sortHeading");
        ASSERT_TRUE(heading);
        EXPECT_EQ(heading->property("text").toString(), "Sort");
        click(loaded, named(loaded.window.get(), choice));
    };
    choose("sortChoice_1");
    EXPECT_EQ(model.sort(), ApplicationsSort::name);
    EXPECT_EQ(label(), "Name");
    EXPECT_EQ(sorted.count(), 1);
    choose("sortChoice_1");
    EXPECT_EQ(model.sort(), ApplicationsSort::name);
    EXPECT_EQ(sorted.count(), 1);
    // The choice stays marked after being chosen again.
    EXPECT_TRUE(test::findNamed(loaded.window.get(), "sortChoice_1")->property("checked").toBool());
    EXPECT_FALSE(test::findNamed(loaded.window.get(), "sortChoice_0")->property("checked").toBool());
    QStringList items;
    for (int i = 0; i < 3; ++i)
        items.push_back(test::findNamed(loaded.window.get(), QStringLiteral("sortChoice_%1").arg(i))
                            ->property("text")
                            .toString());
    EXPECT_EQ(items, (QStringList{"Size, largest first", "Name, A to Z", "Last opened, most recent first"}));
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// The header's three summaries, the progress capped at 98 % of the used space and drawn at least
// 6 pt long, and its value as assistive technology reads it.
TEST(ApplicationsHeader, SummaryStatesAndTheScanProgress) {
    test::testApplication();
    test::TempTree tree;
    const std::string root = tree.folder("root").string();
    const auto volume = [](std::int64_t total, std::int64_t free) {
        VolumeCapacity capacity;
        capacity.name = "v";
        capacity.total = total;
        capacity.free = free;
        return std::optional(capacity);
    };
    struct Case {
        const char* name;
        std::optional<VolumeCapacity> volume;
        double progress; // with 1 MB counted
    };
    const Case cases[] = {
        {"unknown volume", std::nullopt, 0.0},
        {"half counted", volume(3'000'000, 1'000'000), 0.5},
        {"more than used", volume(1'500'000, 1'000'000), 0.98},
        {"one byte used", volume(1'000'001, 1'000'000), 0.98},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto release = std::make_shared<std::atomic<bool>>(false);
        auto session = test::makeSession(root, [&](ScanSession::Dependencies& deps) {
            deps.readCapacity = [volume = c.volume](const std::string&) { return volume; };
            deps.scan = [release](const ScanConfiguration& config, const auto& progress,
                                  std::stop_token stop) {
                ScanProgress counted;
                counted.files = 1'234;
                counted.allocatedBytes = 1'000'000;
                progress(counted);
                while (!*release && !stop.stop_requested())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return test::emptyFolderScan(config.rootPath);
            };
        });
        ApplicationsModel model(*session, nullptr, ApplicationsModel::Dependencies{});
        model.setRunning(true);
        test::runUntil([&] { return !model.isBusy(); });
        auto loaded = test::loadQml(QUrl("qrc:/Kelvarin/Applications/ApplicationsHeader.qml"),
                                    {{"model", QVariant::fromValue(&model)}, {"width", 1000}});
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        loaded.settle();
        QQuickItem* bar = named(loaded.object.get(), "scanProgress");
        QQuickItem* fill = named(loaded.object.get(), "scanProgressFill");
        ASSERT_TRUE(bar && fill);
        // Before any scan: how many apps, not measured, and no bar.
        EXPECT_EQ(model.summary().value("state"), "notMeasured");
        EXPECT_EQ(named(loaded.object.get(), "summaryNumber")->property("text").toString(), "0");
        EXPECT_TRUE(shown(loaded.object.get(), "scanNow"));
        EXPECT_EQ(bar->opacity(), 0.0);

        session->scan();
        test::runUntil([&] { return session->countedBytes() == 1'000'000; });
        loaded.settle();
        EXPECT_EQ(model.summary().value("state"), "scanning");
        EXPECT_EQ(model.summary().value("line").toString(), "Scanning: " + SizeTexts::fileCountText(1'234));
        EXPECT_DOUBLE_EQ(model.scanProgress(), c.progress);
        EXPECT_EQ(bar->opacity(), 1.0);
        // Animations aside, the fill ends at its length.
        test::runUntil([&] {
            QCoreApplication::processEvents();
            return std::abs(fill->width() - std::max(1000 * c.progress, 6.0)) < 0.5;
        });
        EXPECT_EQ(bar->property("value").toInt(), int(std::lround(c.progress * 100)));
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(bar);
        ASSERT_TRUE(access);
        EXPECT_EQ(access->role(), QAccessible::ProgressBar);
        EXPECT_EQ(access->text(QAccessible::Name), "Scan progress");
        const QString percent = QString::number(std::lround(c.progress * 100)) + u'%';
        EXPECT_EQ(access->text(QAccessible::Description), percent);
        // Where Qt Quick offers a progress bar's value to assistive technology, it is the percentage.
        if (QAccessibleValueInterface* value = access->valueInterface()) {
            EXPECT_EQ(value->currentValue().toInt(), int(std::lround(c.progress * 100)));
        }

        *release = true;
        test::runUntil(
            [&] { return test::settled(*session) && model.hasCurrentFootprints() && !model.isBusy(); });
        loaded.settle();
        EXPECT_EQ(model.summary().value("state"), "measured");
        EXPECT_EQ(model.summary().value("line").toString(), "0 apps and their data");
        EXPECT_EQ(bar->opacity(), 0.0);
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    }
}

QVariantMap cardValues(bool uncheckedNote) {
    return {
        {"key", "61"},
        {"name", "Tool"},
        {"developer", "Unknown developer"},
        {"totalText", "4 KB"},
        {"facts", QVariantList{QVariantMap{{"title", "Version"}, {"value", "1:2.38.1-5+deb12u3~bpo11+1"}},
                               QVariantMap{{"title", "App ID"}, {"value", "org.example.AVeryLongIdentifier"}},
                               QVariantMap{{"title", "Where"}, {"value", "/usr/bin/tool"}}}},
        {"hasFootprint", true},
        {"groups", QVariantList{}},
        {"legend", QVariantList{}},
        {"uncheckedNote", uncheckedNote},
        {"mode", "bar"},
        {"segments", QVariantList{}}};
}

// After "The total may be higher than shown." the read-permission link stands exactly when the scan
// was denied folders. The facts stand in one row of boxes sharing its width, however long a value:
// one too long for its box is cut, and its box's tooltip holds its whole value.
TEST(AppFootprintCard, TheReadPermissionLinkAndTheFactTooltips) {
    test::testApplication();
    struct Case {
        bool unchecked;
        bool denied;
        bool link;
    };
    for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        SCOPED_TRACE(std::to_string(c.unchecked) + "/" + std::to_string(c.denied));
        auto loaded = test::loadQml(QUrl("qrc:/Kelvarin/Applications/AppFootprintCard.qml"),
                                    {{"values", cardValues(c.unchecked)},
                                     {"deniedFolders", c.denied},
                                     {"width", 520},
                                     {"height", 600}});
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        loaded.settle();
        EXPECT_EQ(shown(loaded.object.get(), "uncheckedNote"), c.unchecked);
        EXPECT_EQ(shown(loaded.object.get(), "readPermissionLink"), c.link);
        const auto tips = test::itemsNamed(loaded.object.get(), "factTip");
        ASSERT_EQ(tips.size(), 3u);
        EXPECT_EQ(tips[0]->property("text").toString(), "1:2.38.1-5+deb12u3~bpo11+1");
        EXPECT_EQ(tips[1]->property("text").toString(), "org.example.AVeryLongIdentifier");
        const auto boxes = test::itemsNamed(loaded.object.get(), "factBox");
        ASSERT_EQ(boxes.size(), 3u);
        for (QQuickItem* box : boxes) {
            EXPECT_EQ(box->y(), boxes[0]->y());
            EXPECT_DOUBLE_EQ(box->width(), boxes[0]->width());
        }
        EXPECT_GT(boxes[1]->x(), boxes[0]->x());
        EXPECT_GT(boxes[2]->x(), boxes[1]->x());
        const auto values = test::itemsNamed(loaded.object.get(), "factValue");
        ASSERT_EQ(values.size(), 3u);
        EXPECT_TRUE(values[0]->property("truncated").toBool());
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    }
}

// A long package version is shown whole: the share bar gives way, not the caption.
TEST(ApplicationRow, TheCaptionIsNeverCut) {
    test::testApplication();
    const QString version = "1:2.38.1-5+deb12u3~bpo11+1.really.2.36";
    auto loaded = test::loadQml(QUrl("qrc:/Kelvarin/Applications/ApplicationRow.qml"),
                                {{"key", "61"},
                                 {"name", "A program with a rather long name for its row"},
                                 {"caption", version},
                                 {"sizeText", "—"},
                                 {"dimmed", true},
                                 {"filled", 0.0},
                                 {"bundleShare", 0.0},
                                 {"isRunning", true},
                                 {"inTrash", false},
                                 {"isSelected", false},
                                 {"iconSource", ""},
                                 {"width", 418}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();
    QQuickItem* caption = named(loaded.object.get(), "rowCaption");
    QQuickItem* bar = named(loaded.object.get(), "shareBar");
    ASSERT_TRUE(caption && bar);
    EXPECT_EQ(caption->property("text").toString(), version);
    EXPECT_FALSE(caption->property("truncated").toBool());
    EXPECT_DOUBLE_EQ(caption->width(), caption->property("implicitWidth").toDouble());
    EXPECT_LT(bar->width(), 150);
    // A short caption leaves the bar its full width.
    loaded.object->setProperty("caption", "2.1");
    loaded.settle();
    EXPECT_DOUBLE_EQ(bar->width(), 150);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// Where a text is drawn along its row: elided, it fills its width; whole, its own width from its
// left edge, or from its right edge when it is right-aligned.
struct Span {
    double left = 0;
    double right = 0;
};
Span drawn(const QQuickItem* text, const QQuickItem* row) {
    const double left = text->mapToItem(row, QPointF(0, 0)).x();
    const double width = text->property("truncated").toBool()
                             ? text->width()
                             : std::min(text->width(), text->property("implicitWidth").toDouble());
    if (text->property("horizontalAlignment").toInt() == Qt::AlignRight)
        return {left + text->width() - width, left + text->width()};
    return {left, left + width};
}

// The rows of what stayed, at the card's widths: a title keeps its width and a reason that does
// not fit elides, at least 8 pt after the title and before the size, so no text is drawn over
// another; the whole reason is the row's tooltip. A long figure in the ring is drawn smaller.
TEST(UninstallOutcomeView, NoRowDrawsItsReasonOverItsTitle) {
    test::testApplication();
    const auto row = [](const char* title, const char* reason, const char* size) {
        return QVariantMap{{"color", "category:appData"},
                           {"title", title},
                           {"symbol", "lock.fill"},
                           {"reason", reason},
                           {"sizeText", size}};
    };
    const char* hand = "Installed by hand: KELVARIN cannot tell which files are its own";
    const QVariantList rows{
        row("The App", hand, "1,023.9 MB"),
        row("Sandbox data",
            "Installed by snapd: remove it with `snap remove` (needs an administrator); snapd keeps a "
            "snapshot of its data for 31 days",
            "999.99 GB"),
        row("Preferences", "Not selected", "4 KB"),
    };
    const QVariantMap values{
        {"movedText", "1,023.9 MB"}, {"fraction", 0.5}, {"staysText", "1 TB"}, {"rows", rows}};
    auto loaded = test::loadQml(QUrl("qrc:/Kelvarin/Applications/UninstallOutcomeView.qml"),
                                {{"values", values}, {"width", 1100}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    for (const double width : {1100.0, 640.0, 480.0}) {
        SCOPED_TRACE(width);
        loaded.object->setProperty("width", width);
        loaded.settle();
        const auto shownRows = test::itemsNamed(loaded.object.get(), "remainingRow");
        ASSERT_EQ(shownRows.size(), 3u);
        for (QQuickItem* shownRow : shownRows) {
            const QQuickItem* title = named(shownRow, "remainingTitle");
            const QQuickItem* reason = named(shownRow, "remainingReason");
            const QQuickItem* size = named(shownRow, "remainingSize");
            ASSERT_TRUE(title && reason && size);
            SCOPED_TRACE(reason->property("text").toString().toStdString());
            const Span t = drawn(title, shownRow);
            const Span r = drawn(reason, shownRow);
            const Span z = drawn(size, shownRow);
            EXPECT_GE(t.left, 0);
            EXPECT_LE(t.right + 8, r.left);
            EXPECT_LE(r.right, z.left);
            EXPECT_LE(z.right, shownRow->width() + 0.5);
            EXPECT_FALSE(title->property("truncated").toBool());
        }
        // With room the reason a hand-installed app's program stays for is shown whole.
        if (width > 1000) {
            EXPECT_FALSE(named(shownRows[0], "remainingReason")->property("truncated").toBool());
        }
    }
    // The figure in the ring stays inside its stroke, 126 pt across inside.
    const QQuickItem* moved = named(loaded.object.get(), "movedText");
    ASSERT_TRUE(moved);
    EXPECT_LE(moved->property("contentWidth").toDouble(), 126 - 4);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

} // namespace
} // namespace kelvarin
