#include "Features/Overview/LivePings.h"

#include "Features/Overview/BreakdownTexts.h"
#include "Features/Overview/OverviewModel.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/ScanSessions/ScanSession.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "Visualization/CityOverlays.h"
#include "Visualization/CityScene.h"

#include <limits>

namespace kelvarin {

std::vector<LivePings::Placed> LivePings::place(const ScanTree* tree, const City& city,
                                                const Projection& project,
                                                const std::vector<MapPing>& pings) {
    std::vector<Placed> placed;
    if (!tree)
        return placed;
    for (const MapPing& ping : pings) {
        const auto node = nodeAtPath(*tree, ping.path);
        if (!node)
            continue;
        const auto district = CityOverlays::enclosingDistrict(city, *tree, *node);
        if (!district)
            continue;
        const auto points = project(*district);
        if (!points)
            continue;
        placed.push_back({ping, std::string(nameOf(ping.path)), points->first, points->second});
    }
    return placed;
}

QString LivePings::changeText(std::int64_t delta) {
    // The most negative count has no positive twin: its magnitude saturates.
    const std::int64_t magnitude = delta >= 0 ? delta
                                   : delta == std::numeric_limits<std::int64_t>::min()
                                       ? std::numeric_limits<std::int64_t>::max()
                                       : -delta;
    return (delta >= 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) + SizeTexts::formatBytes(magnitude);
}

LivePings::LivePings(QObject* parent) : QObject(parent), pings_(RowListModel::of<LivePingRole>(this)) {}

void LivePings::setModel(OverviewModel* model) {
    if (model == model_)
        return;
    disconnect(modelConnection_);
    model_ = model;
    if (model_)
        modelConnection_ =
            connect(&model_->sessions(), &ScanSessions::selectedChanged, this, &LivePings::follow);
    follow();
    Q_EMIT modelChanged();
}

void LivePings::follow() {
    if (model_)
        show(model_->scene(), model_->sessions().selected().get());
    else
        show(nullptr, nullptr);
}

void LivePings::show(CityScene* scene, ScanSession* session) {
    if (scene != scene_) {
        disconnect(sceneConnection_);
        scene_ = scene;
        if (scene_)
            sceneConnection_ = connect(scene_, &CityScene::cityChanged, this, &LivePings::refresh);
    }
    if (session != session_) {
        for (auto& connection : sessionConnections_)
            disconnect(connection);
        session_ = session;
        if (session_) {
            sessionConnections_[0] = connect(session_, &ScanSession::pingsChanged, this, &LivePings::refresh);
            sessionConnections_[1] =
                connect(session_, &ScanSession::resultChanged, this, &LivePings::refresh);
        }
    }
    refresh();
}

void LivePings::setWidth(double width) {
    if (width == width_)
        return;
    width_ = width;
    refresh();
    Q_EMIT sizeChanged();
}

void LivePings::setHeight(double height) {
    if (height == height_)
        return;
    height_ = height;
    refresh();
    Q_EMIT sizeChanged();
}

void LivePings::showPings(std::vector<MapPing> pings) {
    given_ = std::move(pings);
    refresh();
}

void LivePings::refresh() {
    std::vector<RowListModel::Row> rows;
    if (scene_ && session_ && width_ > 0 && height_ > 0) {
        const auto& result = session_->result();
        const CityScene& scene = *scene_;
        const auto placed = place(
            result ? &result->tree : nullptr, scene.city(),
            [&scene](std::int64_t district) { return scene.projectDistrict(district); },
            given_ ? *given_ : session_->pings());
        for (const Placed& p : placed)
            rows.push_back(
                {QString::fromLatin1(p.identity()),
                 {changeText(p.ping.delta), BreakdownTexts::displayText(p.name), width_ * double(p.ground.x),
                  height_ * double(p.ground.y), width_ * double(p.top.x), height_ * double(p.top.y)}});
    }
    pings_->setRows(std::move(rows));
}

} // namespace kelvarin
