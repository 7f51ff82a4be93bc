import Kelvarin.Explorer
import Kelvarin.HUD
import Kelvarin.ScanSessions
import QtQuick

// The Explorer while its map fills: the scope's session's gate with the volume's space, the files
// counted and the "Top folders", beside the sleeping tree whose branches light up one by one as
// the scan passes them. Before anything is counted the folders come from a live listing.
HUDGate {
    id: gate

    required property ExplorerSection section

    title: qsTr("Explorer")
    titleSize: 46
    phase: reading.phase
    hasVolume: reading.hasVolume
    volumeTotal: reading.volumeTotal
    volumeFree: reading.volumeFree
    volumePurgeable: reading.volumePurgeable
    volumeReserved: reading.volumeReserved
    countedBytes: reading.countedBytes
    countedFiles: reading.countedFiles
    startedAt: reading.startedAt
    canScan: !section.disconnected
    isFinishing: section.isFinishing
    detail: section.gateDetail
    showsBeam: true
    artTop: 150
    artLeading: 335
    artBottom: 150
    artTrailing: 335
    onFractionChanged: section.progress = fraction
    Component.onCompleted: section.progress = fraction
    onScanRequested: gate.section.scanAgain()
    onStopRequested: if (reading.session)
        reading.session.stop()

    art: SleepingTreeView {
        anchors.fill: parent
        rootName: gate.section.scopeTitle
        names: gate.section.treeNames
        lit: gate.section.treeLit
        isLocked: false
        isLive: gate.section.isLive && reading.isIdle
    }

    leading: Column {
        spacing: 14

        HUDResources {
            capacity: reading.capacity
        }

        HUDFact {
            objectName: "filesFact"
            title: qsTr("Files")
            value: reading.isIdle ? undefined : Number(reading.countedFiles).toLocaleString(Qt.locale(), "f", 0)
        }

        HUDReadoutList {
            objectName: "topFolders"
            title: qsTr("Top folders")
            listWidth: 250
            rows: gate.section.gateRows
        }
    }

    HUDSession {
        id: reading

        session: gate.section.session
    }
}
