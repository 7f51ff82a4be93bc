/*
 * Drives the scene from the window's frame cycle and turns mouse input into camera moves and
 * picks. A wake marks the view as drawing and asks for a frame; the window's afterAnimating signal
 * then runs advance, which steps the scene and refreshes the record the renderer reads. That
 * repeats until a step reports no movement. Geometry and window changes also wake the view, and
 * nearly every path tolerates a missing scene, since the scene is held by a weak pointer.
 */
#include "Visualization/CityView.h"

#include "Visualization/CityInput.h"
#include "Visualization/CityLog.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

namespace kelvarin {

CityView::CityView(QQuickItem* parent) : QQuickFramebufferObject(parent) {
    // GL textures start at the bottom row.
    setMirrorVertically(true);
    // Qt Quick items accept no mouse buttons by default, so without this no press would arrive
    // here.
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    // An item made with a parent is in its window before this constructor runs, so the scene
    // change below never reached this class.
    watch(window());
}

CityView::~CityView() {
    // The scene can outlive the view, so its callback is cleared here; the pointer is already null
    // if the scene went first.
    if (scene_)
        scene_->setWake({});
}

void CityView::setScene(CityScene* scene) {
    if (scene == scene_)
        return;
    // The old scene must stop waking this view before the new one takes over.
    if (scene_)
        scene_->setWake({});
    scene_ = scene;
    if (scene_) {
        // The callback holds a weak pointer, so a call that comes after the view is gone does
        // nothing.
        scene_->setWake([view = QPointer<CityView>(this)] {
            if (view)
                view->wake();
        });
        // A view not yet laid out has height 0 and no usable ratio, so the scene keeps the aspect
        // it had.
        scene_->aspect = height() > 0 ? float(width() / height()) : scene_->aspect;
        scene_->viewWidth = float(width());
    }
    Q_EMIT sceneChanged();
    wake();
}

void CityView::setAccessibilityLabel(const QString& label) {
    if (label == accessibilityLabel_)
        return;
    accessibilityLabel_ = label;
    Q_EMIT accessibilityLabelChanged();
}

QQuickFramebufferObject::Renderer* CityView::createRenderer() const {
    // The scene graph takes ownership of the renderer and deletes it.
    return new CityRenderer();
}

void CityView::wake() {
    if (scene_)
        clock_.wake(scene_->now());
    drawing_ = true;
    update();
}

void CityView::advance() {
    // The window emits its signal for frames that other items ask for too, so an idle view has to
    // leave here without stepping.
    if (!drawing_ || !scene_)
        return;
    const double now = scene_->now();
    // The step comes before the input is gathered, so the uniforms show the state of this frame
    // and not of the one before.
    const bool moving = scene_->step(clock_.interval(now), now);
    ++steppedFrames_;
    CityFrameInput input{.city = &scene_->city(),
                         .camera = scene_->camera,
                         .focus = scene_->focus(),
                         .heightScale = scene_->heightScale,
                         .highlight = scene_->highlight,
                         .waveStart = scene_->waveStart,
                         .markStrength = scene_->markStrength,
                         .markTint = scene_->markTint(),
                         .sweep = scene_->sweep,
                         .tallest = scene_->tallest,
                         .aspect = scene_->aspect,
                         .now = now};
    record_.uniforms = CityFrame::uniforms(input);
    bool rebuilt = false;
    // Instances are rebuilt only for a new city version or on the first frame. A fresh vector
    // replaces the old one instead of being edited, so whoever still shares the old one sees it
    // unchanged.
    if (record_.cityVersion != scene_->cityVersion || !record_.instances) {
        record_.instances =
            std::make_shared<const std::vector<CityInstance>>(CityFrame::instances(scene_->city()));
        record_.cityVersion = scene_->cityVersion;
        rebuilt = true;
    }
    // Marks are built for the number of instances, so new instances need new marks even when the
    // mark version is the same.
    if (rebuilt || record_.markVersion != scene_->markVersion) {
        record_.marks = std::make_shared<const std::vector<float>>(
            CityFrame::marks(scene_->markFlags, record_.instances->size()));
        record_.markVersion = scene_->markVersion;
    }
    update();
    // The frame of a step that moved nothing is the last until a wake. The threaded render loop
    // takes an update made while it animates for the frame under way only, so the next frame is
    // asked for once this one is handed over.
    if (!moving)
        drawing_ = false;
    else
        QMetaObject::invokeMethod(this, &QQuickItem::update, Qt::QueuedConnection);
}

void CityView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickFramebufferObject::geometryChange(newGeometry, oldGeometry);
    // A move without a resize changes neither aspect nor width, so it needs no new frame.
    if (!scene_ || newGeometry.size() == oldGeometry.size())
        return;
    // The floor of 1 avoids a division by zero: a size of 800 by 0 gives an aspect of 800.
    scene_->aspect = float(newGeometry.width() / std::max(newGeometry.height(), 1.0));
    scene_->viewWidth = float(newGeometry.width());
    scene_->updateShift();
    wake();
}

void CityView::watch(QQuickWindow* window) {
    // Dropping the old connection first keeps an item that changes windows from being stepped by
    // both. With no window, nothing steps it.
    disconnect(animating_);
    if (!window)
        return;
    animating_ = connect(window, &QQuickWindow::afterAnimating, this, &CityView::advance);
}

void CityView::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickFramebufferObject::itemChange(change, value);
    if (change == ItemSceneChange) {
        watch(value.window);
        wake();
    }
}

QSGNode* CityView::updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) {
    // Other scene-graph backends cannot host an OpenGL framebuffer: the view stays blank, and says so once.
    QSGRendererInterface* renderer = window() ? window()->rendererInterface() : nullptr;
    if (renderer && renderer->graphicsApi() != QSGRendererInterface::OpenGL) {
        if (!warnedNotOpenGL_) {
            warnedNotOpenGL_ = true;
            stats_->failed = true;
            qCWarning(cityLog)
                << "The city view stays blank: the scene graph does not draw with OpenGL but with"
                << renderer->graphicsApi();
        }
        // Returning null takes the node out of the scene graph, and the item must delete the old
        // one itself or it would leak.
        delete node;
        return nullptr;
    }
    return QQuickFramebufferObject::updatePaintNode(node, data);
}

void CityView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragged_ = false;
        lastPoint_ = {float(event->position().x()), float(event->position().y())};
    }
    // Accepting the press makes this item the mouse grabber, so the moves and the release that
    // follow come here.
    event->accept();
}

void CityView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // One move with the left button held turns the press into a drag, and the release then picks
    // nothing.
    dragged_ = true;
    const Vec2 point{float(event->position().x()), float(event->position().y())};
    const Vec2 delta = CityInput::dragDelta(lastPoint_, point);
    lastPoint_ = point;
    if (scene_)
        scene_->orbit(delta);
    event->accept();
}

void CityView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        if (scene_)
            scene_->focusParent();
    } else if (event->button() == Qt::LeftButton && !dragged_ && scene_) {
        if (const auto point =
                CityInput::clickPoint({float(event->position().x()), float(event->position().y())},
                                      float(width()), float(height())))
            scene_->pick(*point);
    }
    event->accept();
}

void CityView::wheelEvent(QWheelEvent* event) {
    if (!scene_)
        return;
    // Devices that report only angles leave the pixel delta null; it is passed on as none, so it
    // cannot be taken for a scroll of zero pixels.
    const std::optional<float> pixels =
        event->pixelDelta().isNull() ? std::nullopt : std::optional<float>(float(event->pixelDelta().y()));
    scene_->zoom(CityInput::wheelAmount(pixels, float(event->angleDelta().y())));
    event->accept();
}

} // namespace kelvarin
