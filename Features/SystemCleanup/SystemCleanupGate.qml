import QtQuick
import Kelvarin.HUD
import Kelvarin.ScanSessions
import Kelvarin.SystemCleanup

// The System Cleanup page before its groups are built: the HUD scan gate with the page's texts,
// the retention facts of the built-in policy and the four groups the page shows.
Item {
    id: root

    required property SystemCleanupModel model
    property bool isFinishing: false

    objectName: "systemCleanupGate"

    HUDSession {
        id: hud

        session: root.model.session
    }

    HUDGate {
        id: scanGate

        objectName: "systemCleanupScanGate"
        anchors.fill: parent
        title: qsTr("System Cleanup")
        titleSize: 46
        phase: hud.phase
        hasVolume: hud.hasVolume
        volumeTotal: hud.volumeTotal
        volumeFree: hud.volumeFree
        volumePurgeable: hud.volumePurgeable
        volumeReserved: hud.volumeReserved
        countedBytes: hud.countedBytes
        countedFiles: hud.countedFiles
        startedAt: hud.startedAt
        canScan: true
        detail: root.model.gate.detail
        isFinishing: root.isFinishing
        showsBeam: true
        artTop: 150
        artBottom: 150
        artLeading: 335
        artTrailing: 335
        onScanRequested: root.model.session.scan()
        onStopRequested: root.model.session.stop()

        art: SleepingStacksView {
            anchors.fill: parent
            names: root.model.gate.groupNames
            progress: scanGate.fraction
            isLocked: false
            isLive: hud.isIdle
        }

        leading: Column {
            spacing: 14

            HUDFact {
                title: qsTr("Logs kept for")
                value: root.model.gate.logsKeptFor
            }

            HUDFact {
                title: qsTr("Installers kept for")
                value: root.model.gate.installersKeptFor
            }

            Rectangle {
                width: 300
                height: 1
                color: Scheme.palette.signal.step7
                Accessible.ignored: true
            }

            HUDFact {
                title: qsTr("Safe to clean")
            }
        }

        trailing: HUDReadoutList {
            objectName: "groupReadout"
            title: qsTr("Groups")
            listWidth: 250
            rows: root.model.gate.groupRows
        }
    }
}
