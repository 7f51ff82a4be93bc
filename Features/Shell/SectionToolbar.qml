import QtQuick
import Kelvarin.HUD
import QtQuick.Layouts
import Kelvarin.Review
import Kelvarin.ScanSessions
import Kelvarin.Shell

// The row over a section: navigation items first (back chip, disk island), flexible space,
// the section's own island, the Review island and, in sections that scan, the scan island.
Item {
    id: toolbar
    objectName: "sectionToolbar"

    property ScanSessions sessions: null
    property ScanSession session: null
    property ReviewStore reviewStore: null
    // "selected", "startup" or "" (no disk island)
    property string disk: "selected"
    property bool scans: true
    property bool showsBackChip: false
    property string tripOrigin
    property Component controls: null
    // Where the disk island stands when no disk is named: the section's own island.
    property Component leading: null
    // A section's own session for the scan island, whose start then goes to `scanRequested`.
    property ScanSession ownSession: null
    signal back
    signal scanRequested

    // The ring starts a scan itself unless someone listens for its start.
    property bool startsOwnScan: false
    function followStart() {
        const wanted = ownSession !== null;
        if (wanted === startsOwnScan)
            return;
        if (wanted)
            scan.ring.startRequested.connect(toolbar.scanRequested);
        else
            scan.ring.startRequested.disconnect(toolbar.scanRequested);
        startsOwnScan = wanted;
    }
    onOwnSessionChanged: followStart()
    Component.onCompleted: followStart()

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
        Loader {
            objectName: "toolbarLeading"
            active: toolbar.disk === "" && toolbar.leading !== null
            sourceComponent: toolbar.leading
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
            id: scan
            visible: toolbar.scans && ring.isShown
            session: toolbar.ownSession !== null ? toolbar.ownSession : toolbar.scans ? toolbar.session : null
        }
    }
}
