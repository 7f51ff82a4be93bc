#pragma once

// Qt first: moc reads <compare> followed by <functional> (as NodeID.h has them) only after Qt's own headers.
#include <QPointer>
#include <QQuickFramebufferObject>
#include <QtQml/qqmlregistration.h>

#include "Visualization/CityFrame.h"
#include "Visualization/CityRenderer.h"
#include "Visualization/CityScene.h"

#include <memory>

namespace kelvarin {

// The city in the window: steps the scene on the GUI thread before each frame, hands the renderer
// its record, and stops asking for frames once nothing moves; the scene's wake starts it again.
// The mouse orbits (drag), drills down (click), goes up (right click) and zooms (wheel).
class CityView : public QQuickFramebufferObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelvarin::CityScene* scene READ scene WRITE setScene NOTIFY sceneChanged)
    Q_PROPERTY(QString accessibilityLabel READ accessibilityLabel WRITE setAccessibilityLabel NOTIFY
                   accessibilityLabelChanged)

public:
    explicit CityView(QQuickItem* parent = nullptr);
    ~CityView() override;

    CityScene* scene() const { return scene_; }
    void setScene(CityScene* scene);
    QString accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(const QString& label);

    Renderer* createRenderer() const override;
    // Read by the renderer while the GUI thread waits in the scene graph's synchronisation.
    const CityFrameRecord& frameRecord() const { return record_; }
    const std::shared_ptr<CityRenderStats>& renderStats() const { return stats_; }
    // Whether the view still asks for frames, and how many it stepped.
    bool isDrawing() const { return drawing_; }
    int steppedFrames() const { return steppedFrames_; }
    void wake();

Q_SIGNALS:
    void sceneChanged();
    void accessibilityLabelChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void advance();
    void watch(QQuickWindow* window);

    QPointer<CityScene> scene_;
    QString accessibilityLabel_;
    CityFrameClock clock_;
    CityFrameRecord record_;
    std::shared_ptr<CityRenderStats> stats_ = std::make_shared<CityRenderStats>();
    bool drawing_ = false;
    int steppedFrames_ = 0;
    bool dragged_ = false;
    Vec2 lastPoint_;
    bool warnedNotOpenGL_ = false;
    QMetaObject::Connection animating_;
};

} // namespace kelvarin
