import QtQuick
import Kelvarin.HUD
import Kelvarin.Leftovers

// The Leftovers section before a report stands: the HUD scan gate with how an app counts as gone
// and the one place the section reads.
Item {
    id: root

    required property LeftoversSection section

    objectName: "leftoversGate"

    HUDGate {
        id: scanGate

        objectName: "leftoversScanGate"
        anchors.fill: parent
        title: qsTr("Leftovers")
        titleSize: 46
        phase: root.section.gatePhase
        hasVolume: root.section.volume.total !== undefined
        volumeTotal: root.section.volume.total ?? 0
        volumeFree: root.section.volume.free ?? 0
        volumePurgeable: root.section.volume.purgeable ?? 0
        volumeReserved: root.section.volume.reserved ?? 0
        countedBytes: root.section.model.session.countedBytes
        countedFiles: root.section.model.session.countedFiles
        startedAt: root.section.startedAt
        canScan: true
        detail: root.section.gateDetail
        isFinishing: root.section.isFinishing
        showsBeam: true
        artTop: 150
        artBottom: 150
        artLeading: 335
        artTrailing: 335
        onScanRequested: root.section.model.session.scan()
        onStopRequested: root.section.model.session.stop()

        art: SleepingStacksView {
            anchors.fill: parent
            names: root.section.places.map(row => row.title)
            progress: scanGate.fraction
            isLocked: false
            isLive: root.section.isSessionIdle
        }

        leading: Column {
            spacing: 14

            HUDFact {
                title: qsTr("An app counts as gone when")
            }

            HUDFact {
                title: qsTr("Launch Services and Spotlight")
                value: qsTr("do not know it")
            }

            HUDFact {
                title: qsTr("Its data")
                value: qsTr("unchanged for %1 days").arg(30)
            }
        }

        trailing: HUDReadoutList {
            objectName: "placesReadout"
            title: qsTr("Places")
            listWidth: 250
            rows: root.section.places
        }
    }
}
