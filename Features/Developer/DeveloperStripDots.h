#pragma once

#include "Features/Developer/DeveloperSection.h"

#include <QAccessible>
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <utility>
#include <vector>

namespace kelvarin {

// The dots of the time strip drawn as one item: a strip holds a thousand projects, and an item per
// dot made the section's first frame, its tool switches and each drag step cost that many items'
// bindings and scene-graph nodes. Dots stand at the section's last layout, sized by their space,
// filled when past the threshold and ringed in the accent when kept active. Pointer events reach the
// item only over a dot (later dots lie on top), so the threshold line below still takes the rest:
// hovering names the dot under the pointer, a click activates it.
class DeveloperStripDots : public QQuickPaintedItem, private QAccessible::ActivationObserver {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelvarin::DeveloperSection* section READ section WRITE setSection NOTIFY sectionChanged)
    Q_PROPERTY(int threshold READ threshold WRITE setThreshold NOTIFY thresholdChanged)
    Q_PROPERTY(bool increasedContrast READ increasedContrast WRITE setIncreasedContrast NOTIFY
                   increasedContrastChanged)
    // Warning 9, neutral 3, neutral 9, neutral 12 and accent 11 of the view's scheme.
    Q_PROPERTY(QColor pastColor MEMBER pastColor_ NOTIFY colorsChanged)
    Q_PROPERTY(QColor activeColor MEMBER activeColor_ NOTIFY colorsChanged)
    Q_PROPERTY(QColor ringColor MEMBER ringColor_ NOTIFY colorsChanged)
    Q_PROPERTY(QColor strongColor MEMBER strongColor_ NOTIFY colorsChanged)
    Q_PROPERTY(QColor keptColor MEMBER keptColor_ NOTIFY colorsChanged)
    // How far the item reaches past the dots' band on every side: the kept rings and the dots at
    // the ends stand out of it.
    Q_PROPERTY(double inset READ inset CONSTANT)
    // The dots drawn; notified whenever their places or sizes change.
    Q_PROPERTY(int count READ count NOTIFY circlesChanged)
    // The dot under the pointer; -1 for none.
    Q_PROPERTY(int hoveredIndex READ hoveredIndex NOTIFY hoveredIndexChanged)
    // True while an assistive technology listens: the strip then makes an element per dot.
    Q_PROPERTY(bool accessibilityActive READ accessibilityActive NOTIFY accessibilityChanged)

public:
    static constexpr double insetWidth = 20;

    explicit DeveloperStripDots(QQuickItem* parent = nullptr);
    ~DeveloperStripDots() override;

    DeveloperSection* section() const { return section_; }
    void setSection(DeveloperSection* section);
    int threshold() const { return threshold_; }
    void setThreshold(int threshold);
    bool increasedContrast() const { return contrast_; }
    void setIncreasedContrast(bool contrast);
    static double inset() { return insetWidth; }
    int count() const { return static_cast<int>(circles_.size()); }
    int hoveredIndex() const { return hovered_; }
    bool accessibilityActive() const { return accessibilityActive_; }

    // A dot's circle in the item's coordinates; empty for no such dot.
    Q_INVOKABLE QRectF dotBounds(int index) const;
    // The topmost dot whose circle holds the point; -1 for none.
    Q_INVOKABLE int indexAt(double x, double y) const;

    bool contains(const QPointF& point) const override;
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void sectionChanged();
    void thresholdChanged();
    void increasedContrastChanged();
    void colorsChanged();
    void circlesChanged();
    void hoveredIndexChanged();
    void accessibilityChanged();
    void activated(int index);

protected:
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    struct Circle {
        double x = 0;
        double y = 0;
        double radius = 0;
    };

    static QRectF outerBounds(const Circle& circle);
    void drawDots(QPainter& painter, const QRectF& area) const;
    // Every dot drawn again at the next paint.
    void redrawAll();
    void accessibilityActiveChanged(bool active) override;
    void refreshCircles();
    void setHovered(int index);

    QPointer<DeveloperSection> section_;
    std::vector<QMetaObject::Connection> connections_;
    // One per dot in strip order, at the last layout, in the item's coordinates.
    std::vector<Circle> circles_;
    int threshold_ = 90;
    bool contrast_ = false;
    int hovered_ = -1;
    std::optional<int> pressed_;
    bool accessibilityActive_ = false;
    QColor pastColor_, activeColor_, ringColor_, strongColor_, keptColor_;
    // The dots as last drawn, in device pixels; none until drawn again in full.
    QImage drawn_;
    // Everything the circles draw, in the item's coordinates.
    QRectF extent_;
    // The part of `drawn_` a threshold change has made stale.
    QRect redrawnPart_;
};

} // namespace kelvarin
