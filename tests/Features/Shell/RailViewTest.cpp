#include "Features/HUD/Theme.h"
#include "Features/Shell/RailBuildingArt.h"
#include "tests/QtSupport/ManualInterfaceClock.h"
#include "tests/QtSupport/QtTestApp.h"

#include <QColor>
#include <QImage>
#include <QJSValue>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvarin {
namespace {

// The glow around a building's faces takes the outline's colour at the opacity of its state:
// 0.102 asleep, 0.264 hovered, not the already dimmed outline's.
TEST(RailViews, BuildingGlowHasTheOpacityOfItsState) {
    auto loaded = test::loadQmlText(R"(
        import QtQuick
        import Kelvarin.Shell
        RailBuildingView { target: "explorer" })");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    QObject* view = loaded.object.get();
    const QColor edge = Theme::instance().darkPalette()->signal()->step9();
    const QColor high = Theme::instance().darkPalette()->signal()->step12();
    struct Case {
        const char* state;
        bool isTop;
        QColor line;
        double glow;
        double outline;
    };
    const Case cases[] = {{"asleep", false, edge, 0.102, 0.425},
                          {"asleep", true, high, 0.102, 0.425},
                          {"hover", false, edge, 0.264, 0.86},
                          {"hover", true, high, 0.264, 0.86}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + (c.isTop ? " top" : " side"));
        view->setProperty("state", c.state);
        QJSValue face = loaded.engine->newObject();
        face.setProperty(QStringLiteral("isTop"), c.isTop);
        face.setProperty(QStringLiteral("shade"), c.isTop ? 1.0 : 0.62);
        QVariant colors;
        ASSERT_TRUE(QMetaObject::invokeMethod(view, "faceColors", Q_RETURN_ARG(QVariant, colors),
                                              Q_ARG(QVariant, QVariant::fromValue(face))));
        const QVariantMap map = colors.toMap();
        const QColor glow = map.value(QStringLiteral("glow")).value<QColor>();
        const QColor outline = map.value(QStringLiteral("outline")).value<QColor>();
        EXPECT_EQ(glow.rgb(), c.line.rgb());
        EXPECT_NEAR(glow.alphaF(), c.line.alphaF() * c.glow, 0.005);
        EXPECT_NEAR(outline.alphaF(), c.line.alphaF() * c.outline, 0.005);
    }
}

// The selected building breathes (a 5 s period) only while its idle clock sways: 30 s after it is
// shown, then it rests and asks for no frame until the pointer wakes it.
TEST(RailViews, TheSelectedBuildingBreathesThenRests) {
    test::testApplication();
    test::ManualInterfaceClock clock;
    auto loaded = test::loadQmlText(R"(
        import QtQuick
        import Kelvarin.Shell
        RailBuildingView { target: "explorer"; state: "selected" })");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(loaded.window.get(), test::waitLimitMs));
    QObject* view = loaded.object.get();
    const auto pulse = [&] { return view->property("pulse").toDouble(); };

    clock.advance(3.75); // three quarters of a breath: the lowest point
    EXPECT_NEAR(pulse(), 0.84, 0.01);
    clock.advance(30);
    EXPECT_DOUBLE_EQ(pulse(), 1);
    EXPECT_EQ(clock.pendingCount(), 0u);

    QMetaObject::invokeMethod(view, "wake");
    clock.advance(0.5);
    EXPECT_NE(pulse(), 1);
    EXPECT_GT(clock.pendingCount(), 0u);
    view->setProperty("state", "asleep");
    EXPECT_DOUBLE_EQ(pulse(), 1);
}

// The painted building lights its windows only when given their colour, and draws the faces' wide
// glow stroke only while glows are on (increased contrast turns them off).
TEST(RailViews, TheBuildingLightsItsWindowsAndGlowsOnlyWhenAsked) {
    test::testApplication();
    const auto painted = [](const QColor& windows, bool glows) {
        RailBuildingArt art;
        art.setSize(QSizeF(48, 56)); // the design space at scale 1
        art.setTarget(QStringLiteral("explorer"));
        const QVariantMap look{{QStringLiteral("fill"), QColor(0, 0, 255, 255)},
                               {QStringLiteral("outline"), QColor(255, 255, 255, 255)},
                               {QStringLiteral("glow"), QColor(0, 255, 0, 200)}};
        art.setFaceColors({look, look, look});
        art.setWindowFill(windows);
        art.setGlows(glows);
        QImage image(48, 56, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        art.paint(&painter);
        return image;
    };
    const auto coverage = [](const QImage& image) {
        long sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += qAlpha(image.pixel(x, y));
        return sum;
    };
    // The explorer's first window sits at (27.6, 37.4) in the art, 8 lower in the item.
    const QImage lit = painted(QColor(255, 0, 0), true);
    const QImage dark = painted(Qt::transparent, true);
    EXPECT_GT(qRed(lit.pixel(27, 45)), 200);
    EXPECT_LT(qRed(dark.pixel(27, 45)), 100);
    EXPECT_GT(coverage(dark), coverage(painted(Qt::transparent, false)));
}

// An active island icon carries the tinted dot at its bottom edge; an inactive one none.
TEST(RailViews, ActiveIslandIconHasItsDot) {
    auto loaded = test::loadQmlText(R"(
        import QtQuick
        import Kelvarin.HUD
        IslandIcon { symbol: "line.3.horizontal.decrease"; tint: "#ff8800" })");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    auto* icon = qobject_cast<QQuickItem*>(loaded.object.get());
    auto* dot = qobject_cast<QQuickItem*>(test::findNamed(icon, QStringLiteral("activeDot")));
    ASSERT_TRUE(dot);
    EXPECT_FALSE(dot->isVisible());
    icon->setProperty("isActive", true);
    EXPECT_TRUE(dot->isVisible());
    EXPECT_EQ(dot->property("color").value<QColor>(), QColor("#ff8800"));
    EXPECT_DOUBLE_EQ(dot->width(), 4);
    EXPECT_DOUBLE_EQ(dot->y() + dot->height(), icon->height() + 2);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// Tooltips wait the application's registered delay, a stored one included.
TEST(RailViews, TooltipsWaitTheRegisteredDelay) {
    auto loaded = test::loadQmlText(R"(
        import QtQuick
        import Kelvarin.Shell
        Item { property alias tip: tip; ShellToolTip { id: tip; text: "Large Files" } })");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    QObject* tip = loaded.object->property("tip").value<QObject*>();
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->property("delay").toInt(), Theme::instance().toolTipDelay());
    Theme::instance().setToolTipDelay(900);
    EXPECT_EQ(tip->property("delay").toInt(), 900);
    Theme::instance().setToolTipDelay(350);
    EXPECT_EQ(tip->property("delay").toInt(), 350);
}

// A rail item's tooltip stands beside it, centred on it: above, it lay over the item above and
// took that item's pointer, so it stayed while the pointer moved on.
TEST(RailViews, AnItemsTooltipStandsBesideIt) {
    test::testApplication();
    const int delay = Theme::instance().toolTipDelay();
    Theme::instance().setToolTipDelay(0);
    const auto restore = qScopeGuard([delay] { Theme::instance().setToolTipDelay(delay); });
    auto loaded = test::loadQmlText(R"(
        import QtQuick
        import Kelvarin.Shell
        Item {
            width: 400; height: 300
            Column {
                x: 8; y: 40
                RailItem { objectName: "above"; target: "explorer"; title: "Explorer"; tooltip: "Explorer" }
                RailItem { objectName: "hovered"; target: "largeFiles"; title: "Large Files"; tooltip: "Large Files" }
            }
        })");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    auto* root = qobject_cast<QQuickItem*>(loaded.object.get());
    auto* above = qobject_cast<QQuickItem*>(test::findNamed(root, "above"));
    auto* hovered = qobject_cast<QQuickItem*>(test::findNamed(root, "hovered"));
    ASSERT_TRUE(above && hovered);
    QObject* tip = hovered->findChild<QObject*>(QStringLiteral("railToolTip"));
    ASSERT_NE(tip, nullptr);
    const QPointF centre = hovered->mapToScene(QPointF(hovered->width() / 2, hovered->height() / 2));
    // From outside the items first: a move to where the pointer already is moves nothing.
    QTest::mouseMove(loaded.window.get(), QPoint(300, 250));
    QTest::mouseMove(loaded.window.get(), centre.toPoint());
    loaded.settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->property("opened").toBool(); }, test::waitLimitMs));
    loaded.settle();

    const QRectF tipRect(
        hovered->mapToScene(QPointF(tip->property("x").toDouble(), tip->property("y").toDouble())),
        QSizeF(tip->property("width").toDouble(), tip->property("height").toDouble()));
    const QRectF itemRect(hovered->mapToScene(QPointF()), hovered->size());
    const QRectF aboveRect(above->mapToScene(QPointF()), above->size());
    ASSERT_GT(tipRect.width(), 0);
    EXPECT_GE(tipRect.left(), itemRect.right());
    EXPECT_NEAR(tipRect.center().y(), itemRect.center().y(), 1);
    EXPECT_FALSE(tipRect.intersects(aboveRect));
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// The rail's backdrop and an island frost the item their holder names as lying behind them, copying
// exactly the part under themselves; a material inside that item copies nothing (it would copy
// itself). Reduced transparency leaves the material out and makes the rail's neutral layer opaque.
TEST(RailViews, BackdropAndIslandsFrostWhatLiesBehindThem) {
    auto loaded = test::loadQmlText(R"(
        import QtQuick
        import Kelvarin.HUD
        import Kelvarin.Shell
        Item {
            width: 400; height: 300
            property Item materialBackdrop: behind
            Item {
                id: behind; objectName: "behind"; anchors.fill: parent
                Rectangle { width: 200; height: 300; color: "red" }
                IslandBackground { objectName: "inner"; implicitWidth: 60 }
            }
            NavigationRail { x: 8; height: parent.height }
            IslandBackground { objectName: "island"; x: 150; y: 40; implicitWidth: 120 }
        })");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    QObject* root = loaded.object.get();
    const auto* behind = root->findChild<QQuickItem*>(QStringLiteral("behind"));
    const auto material = [&](const char* holder) {
        QObject* found = QString::fromLatin1(holder) == QLatin1String("railMaterial")
                             ? root->findChild<QObject*>(QStringLiteral("railMaterial"))
                             : root->findChild<QObject*>(QString::fromLatin1(holder))
                                   ->findChild<QObject*>(QStringLiteral("ultraThinMaterial"));
        EXPECT_NE(found, nullptr) << holder;
        return qobject_cast<QQuickItem*>(found);
    };
    QQuickItem* rail = material("railMaterial");
    QQuickItem* island = material("island");
    QQuickItem* inner = material("inner");
    ASSERT_TRUE(behind && rail && island && inner);
    EXPECT_EQ(rail->property("behind").value<QQuickItem*>(), behind);
    EXPECT_EQ(island->property("behind").value<QQuickItem*>(), behind);
    EXPECT_EQ(inner->property("behind").value<QQuickItem*>(), nullptr);
    EXPECT_FALSE(inner->property("copiesBehind").toBool());

    QVariant rect;
    ASSERT_TRUE(QMetaObject::invokeMethod(island, "rectBehind", Q_RETURN_ARG(QVariant, rect),
                                          Q_ARG(QVariant, 0), Q_ARG(QVariant, 0), Q_ARG(QVariant, 0),
                                          Q_ARG(QVariant, 0)));
    EXPECT_EQ(rect.toRectF(), QRectF(150, 40, 120, 38));
    ASSERT_TRUE(QMetaObject::invokeMethod(rail, "rectBehind", Q_RETURN_ARG(QVariant, rect),
                                          Q_ARG(QVariant, 0), Q_ARG(QVariant, 0), Q_ARG(QVariant, 0),
                                          Q_ARG(QVariant, 0)));
    EXPECT_EQ(rect.toRectF(), QRectF(0, 0, 104, 300));

    auto* neutral = root->findChild<QObject*>(QStringLiteral("railNeutral"));
    ASSERT_NE(neutral, nullptr);
    EXPECT_TRUE(rail->isVisible() && island->isVisible());
    EXPECT_NEAR(neutral->property("color").value<QColor>().alphaF(), 0.62, 0.01);
    Theme::instance().setReduceTransparency(true);
    EXPECT_FALSE(rail->isVisible());
    EXPECT_FALSE(island->isVisible());
    EXPECT_FALSE(island->property("copiesBehind").toBool());
    EXPECT_NEAR(neutral->property("color").value<QColor>().alphaF(), 1.0, 0.01);
    Theme::instance().setReduceTransparency(false);
}

} // namespace
} // namespace kelvarin
