import QtQuick
import Kelvarin.HUD
import Kelvarin.Overview

// The six data sectors of a scan as a readout list. While nothing is mapped yet the rows show
// "--", empty bars and dimmed swatches.
HUDReadoutList {
    id: root

    // [{category, title, size, share}], as HUDSession.sectors gives them.
    property var sectors: []
    property bool isWaiting: false

    objectName: "hudSectors"
    title: qsTr("Sectors")
    listWidth: 250
    rows: sectors.map(sector => ({
                    "id": sector.category,
                    "title": sector.title,
                    "value": root.isWaiting ? undefined : sector.size,
                    "share": root.isWaiting ? 0 : sector.share,
                    "swatch": Qt.alpha(Scheme.palette.category(sector.category), root.isWaiting ? 0.35 : 1),
                    "isLocked": false
                }))
}
