#pragma once

#include "Features/Overview/CityLayer.h"
#include "Features/Resources/RowListModel.h"
#include "Features/ScanSessions/MapPing.h"
#include "FileSystemPrimitives/EnumText.h"
#include "Visualization/City.h"
#include "Visualization/CityMath.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin {

enum class LivePingRole { change, name, groundX, groundY, topX, topY };
template <>
inline constexpr auto enumNames<LivePingRole> = nameTable<LivePingRole>({
    {LivePingRole::change, "change"},
    {LivePingRole::name, "name"},
    {LivePingRole::groundX, "groundX"},
    {LivePingRole::groundY, "groundY"},
    {LivePingRole::topX, "topX"},
    {LivePingRole::topY, "topY"},
});

// The flashes of the places the last incremental update changed much, placed on their districts.
// A row is keyed by its ping's identity, so a ping plays once and the same place pinged later
// plays again. Placed when the pings, the city, the session or its result or the layer's size
// change, not while the camera moves. Main thread only.
// The base is named in full: the type description keeps it as written, and tools look it up by it.
class LivePings : public kelvarin::CityLayer {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelvarin::RowListModel* pings READ pings CONSTANT)

public:
    // A ping that found its district: normalized view points of the district's ground centre and
    // of its top, and the pinged place's own name.
    struct Placed {
        MapPing ping;
        std::string name;
        Vec2 ground;
        Vec2 top;
        std::string identity() const { return ping.identity(); }
        friend bool operator==(const Placed&, const Placed&) = default;
    };
    // A district's ground centre and top on screen, or none when the ping cannot stand there.
    using Projection = std::function<std::optional<std::pair<Vec2, Vec2>>(std::int64_t district)>;

    // No tree (no result) places nothing; a path not in the tree, or without a district up to the
    // root, or whose district cannot be projected, is skipped.
    static std::vector<Placed> place(const ScanTree* tree, const City& city, const Projection& project,
                                     const std::vector<MapPing>& pings);
    // "+" for growth and for 0, else U+2212, then the size of the magnitude.
    static QString changeText(std::int64_t delta);

    explicit LivePings(QObject* parent = nullptr);

    RowListModel* pings() const { return pings_; }
    // The pings to show in place of the session's own.
    void showPings(std::vector<MapPing> pings);

private:
    Connections watch(CityScene& scene) override;
    Connections watch(ScanSession& session) override;
    void refresh() override;

    RowListModel* pings_;
    std::optional<std::vector<MapPing>> given_;
};

} // namespace kelvarin
