#pragma once

#include "Features/Overview/OverviewModel.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace kelvarin {

class CityScene;
class ScanSession;

// What every layer over the city shares: the Overview model it follows (its scene and its
// selected session) and the layer's own size in points. A layer says what of the scene and the
// session it watches and redraws itself in `refresh`. Main thread only.
class CityLayer : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(kelvarin::OverviewModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY sizeChanged)
    Q_PROPERTY(double height READ height WRITE setHeight NOTIFY sizeChanged)

public:
    using QObject::QObject;

    OverviewModel* model() const { return model_; }
    void setModel(OverviewModel* model);
    // Without a model: the scene and session alone, as a benchmark drives them.
    void show(CityScene* scene, ScanSession* session);
    double width() const { return width_; }
    void setWidth(double width);
    double height() const { return height_; }
    void setHeight(double height);

Q_SIGNALS:
    void modelChanged();
    void sizeChanged();

protected:
    using Connections = std::vector<QMetaObject::Connection>;
    CityScene* scene() const { return scene_; }
    ScanSession* session() const { return session_; }
    bool hasArea() const { return width_ > 0 && height_ > 0; }

    virtual Connections watch(CityScene& scene) = 0;
    virtual Connections watch(ScanSession& session) = 0;
    // The model changed what it shows (another session, another lens).
    virtual void followModel(const OverviewModel&) {}
    // The scene or the session is another one: what was made from the old ones is stale.
    virtual void sourcesChanged() { refresh(); }
    virtual void refresh() = 0;

private:
    void follow();

    QPointer<OverviewModel> model_;
    QPointer<CityScene> scene_;
    QPointer<ScanSession> session_;
    double width_ = 0;
    double height_ = 0;
    Connections modelConnections_, sceneConnections_, sessionConnections_;
};

} // namespace kelvarin
