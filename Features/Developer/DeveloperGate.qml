import QtQuick
import Kelvarin.HUD
import Kelvarin.ScanSessions
import Kelvarin.Developer

// The Developer section before its report exists: the HUD scan gate with the tools the rules know
// as sleeping stacks (at most nine), the inactivity threshold and every tool in the "Tools" list.
HUDGate {
    id: gate

    required property DeveloperSection section

    objectName: "developerGate"
    title: qsTr("Developer")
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
    canScan: true
    detail: section.gateDetail
    showsBeam: true
    artTop: 150
    artLeading: 335
    artBottom: 150
    artTrailing: 335
    onScanRequested: if (reading.session)
        reading.session.scan()
    onStopRequested: if (reading.session)
        reading.session.stop()

    art: SleepingStacksView {
        anchors.fill: parent
        names: gate.section.toolNames.slice(0, 9)
        progress: gate.fraction
        isLocked: false
        isLive: reading.isIdle
    }

    leading: Column {
        spacing: 14

        HUDFact {
            objectName: "inactivityFact"
            title: qsTr("Inactive after")
            value: gate.section.inactivityText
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

        HUDFact {
            title: qsTr("Inactive projects")
        }
    }

    trailing: HUDReadoutList {
        objectName: "toolReadout"
        title: qsTr("Tools")
        listWidth: 250
        rows: gate.section.toolReadouts
    }

    HUDSession {
        id: reading

        session: gate.section.model ? gate.section.model.session : null
    }
}
