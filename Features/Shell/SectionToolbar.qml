import QtQuick
import Kelvarin.HUD
import QtQuick.Layouts
import Kelvarin.Shell

// The row over a section: navigation items first (back chip, disk island), flexible space,
// the section's own island, the Review island and, in sections that scan, the scan island.
Item {
    id: toolbar
    objectName: "sectionToolbar"

    property var sessions: null
    property var session: null
    property var reviewStore: null
    // "selected", "startup" or "" (no disk island)
    property string disk: "selected"
    property bool scans: true
    property bool showsBackChip: false
    property string tripOrigin
    property Component controls: null
    signal back

    implicitHeight: 38 + 24

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 10

        BackChip {
            visible: toolbar.showsBackChip
            origin: toolbar.tripOrigin
            onBack: toolbar.back()
        }
        DiskIsland {
            visible: toolbar.disk !== "" && toolbar.sessions !== null
            sessions: toolbar.sessions
            isFixed: toolbar.disk === "startup"
        }
        Item {
            Layout.fillWidth: true
        }
        Loader {
            active: toolbar.controls !== null
            sourceComponent: IslandBackground {
                implicitWidth: own.implicitWidth + 8
                Loader {
                    id: own
                    x: 4
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: toolbar.controls
                }
            }
        }
        ReviewIsland {
            store: toolbar.reviewStore
        }
        ScanIsland {
            visible: toolbar.scans && ring.isShown
            session: toolbar.scans ? toolbar.session : null
        }
    }
}
