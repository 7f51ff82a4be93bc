/*
 * Keeps a layer tied to the scene and session of its model. A change of model, selected session or
 * lens runs follow, which lets the subclass adapt first and then hands both sources to show. That
 * swaps the signal connections and ends in sourcesChanged, which redraws by default.
 */
#include "Features/Overview/CityLayer.h"

#include "Features/ScanSessions/ScanSession.h"
#include "Visualization/CityScene.h"

namespace kelvarin {

namespace {

void disconnectAll(std::vector<QMetaObject::Connection>& connections) {
    for (auto& connection : connections)
        QObject::disconnect(connection);
    connections.clear();
}

} // namespace

void CityLayer::setModel(OverviewModel* model) {
    if (model == model_)
        return;
    // Dropped before the swap, so the old model can no longer trigger follow.
    disconnectAll(modelConnections_);
    model_ = model;
    if (model_)
        modelConnections_ = {
            connect(&model_->sessions(), &ScanSessions::selectedChanged, this, &CityLayer::follow),
            connect(model_, &OverviewModel::lensChanged, this, &CityLayer::follow)};
    follow();
    Q_EMIT modelChanged();
}

void CityLayer::follow() {
    if (!model_)
        return show(nullptr, nullptr);
    followModel(*model_);
    show(model_->scene(), model_->sessions().selected().get());
}

void CityLayer::show(CityScene* scene, ScanSession* session) {
    // Each source is compared on its own, so a new session leaves the scene's connections in
    // place. sourcesChanged runs even when neither differs, because a lens change also arrives
    // here.
    if (scene != scene_) {
        disconnectAll(sceneConnections_);
        scene_ = scene;
        if (scene_)
            sceneConnections_ = watch(*scene_);
    }
    if (session != session_) {
        disconnectAll(sessionConnections_);
        session_ = session;
        if (session_)
            sessionConnections_ = watch(*session_);
    }
    sourcesChanged();
}

void CityLayer::setWidth(double width) {
    if (width == width_)
        return;
    // Stored before refresh, which reads the new size.
    width_ = width;
    refresh();
    Q_EMIT sizeChanged();
}

void CityLayer::setHeight(double height) {
    if (height == height_)
        return;
    height_ = height;
    refresh();
    Q_EMIT sizeChanged();
}

} // namespace kelvarin
