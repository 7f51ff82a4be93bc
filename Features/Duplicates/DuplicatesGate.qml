import QtQuick
import Kelvarin.HUD
import Kelvarin.Duplicates

// The Duplicates section before the map is complete: the HUD scan gate with the section's texts,
// the two facts of how copies are found and the six folders the search will read.
Item {
    id: root

    required property DuplicatesModel model
    property bool isFinishing: false

    objectName: "duplicatesGate"

    HUDGate {
        id: scanGate

        objectName: "duplicatesScanGate"
        anchors.fill: parent
        title: qsTr("Duplicates")
        titleSize: 46
        phase: root.model.gatePhase
        hasVolume: root.model.volume.total !== undefined
        volumeTotal: root.model.volume.total ?? 0
        volumeFree: root.model.volume.free ?? 0
        volumePurgeable: root.model.volume.purgeable ?? 0
        volumeReserved: root.model.volume.reserved ?? 0
        countedBytes: root.model.session.countedBytes
        countedFiles: root.model.session.countedFiles
        startedAt: root.model.startedAt
        canScan: true
        detail: root.model.isSessionIdle ? qsTr("Copies of the same content in your folders") : qsTr("Sizes appear at map complete")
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
            names: root.model.folderNames.map(row => row.title)
            progress: scanGate.fraction
            isLocked: false
            isLive: root.model.isSessionIdle
        }

        leading: Column {
            spacing: 14

            HUDFact {
                title: qsTr("Same content")
                value: qsTr("size, then SHA-256")
            }

            HUDFact {
                title: qsTr("One copy")
                value: qsTr("always kept")
            }
        }

        trailing: HUDReadoutList {
            objectName: "folderReadout"
            title: qsTr("Folders")
            listWidth: 250
            rows: root.model.folderNames
        }
    }
}
