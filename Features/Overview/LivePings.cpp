/*
 * Places pings on the city and publishes them as rows in layer coordinates. Each refresh rebuilds
 * the whole list from the session's result tree, the scene's city and either the given pings or
 * the session's own. Placing is a static function that gets the projection passed in, so it needs
 * neither a scene nor a session.
 */
#include "Features/Overview/LivePings.h"

#include "Features/Overview/BreakdownTexts.h"
#include "Features/Overview/OverviewModel.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/ScanSessions/ScanSession.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "StorageEngine/NodeAtPath.h"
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
        // Three lookups in a row, each needing the one before: path to folder, folder to the
        // district around it, district to view points. A ping that fails one is left out and the
        // others keep their order.
        const auto node = folderAtPath(*tree, ping.path);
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
    // The sign is written apart from the number, so the formatter gets no negative count: -2048
    // becomes U+2212 followed by the text for 2048.
    return (delta >= 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) + SizeTexts::formatBytes(magnitude);
}

LivePings::LivePings(QObject* parent) : CityLayer(parent), pings_(RowListModel::of<LivePingRole>(this)) {}

CityLayer::Connections LivePings::watch(CityScene& scene) {
    return {connect(&scene, &CityScene::cityChanged, this, &LivePings::refresh)};
}

CityLayer::Connections LivePings::watch(ScanSession& session) {
    // The result is watched as well as the pings, since its tree is what the paths are looked up
    // in.
    return {connect(&session, &ScanSession::pingsChanged, this, &LivePings::refresh),
            connect(&session, &ScanSession::resultChanged, this, &LivePings::refresh)};
}

void LivePings::showPings(std::vector<MapPing> pings) {
    // Once given, these pings replace the session's for good, even when the list is empty. A
    // session is still needed, as its result supplies the tree.
    given_ = std::move(pings);
    refresh();
}

void LivePings::refresh() {
    std::vector<RowListModel::Row> rows;
    const ScanSession* session = this->session();
    // Without a scene, a session or an area the rows stay empty, and setting them below removes
    // the pings shown before.
    if (scene() && session && hasArea()) {
        const auto& result = session->result();
        const CityScene& scene = *this->scene();
        const auto placed = place(
            result ? &result->tree : nullptr, scene.city(),
            [&scene](std::int64_t district) { return scene.projectDistrict(district); },
            given_ ? *given_ : session->pings());
        // The values must follow the order of LivePingRole. Normalized points are scaled to the
        // layer: x 0.25 in a width of 800 becomes 200.
        for (const Placed& p : placed)
            rows.push_back(
                {QString::fromLatin1(p.identity()),
                 {changeText(p.ping.delta), BreakdownTexts::displayText(p.name), width() * double(p.ground.x),
                  height() * double(p.ground.y), width() * double(p.top.x), height() * double(p.top.y)}});
    }
    pings_->setRows(std::move(rows));
}

} // namespace kelvarin
