import Kelvarin.HUD
import Kelvarin.LargeFiles
import QtQuick
import Kelvarin.ScanSessions

// The section's scan gate until a report exists: the threshold and scope beside the sleeping
// blocks, the kinds it will sort by, and the scan of the shown disk.
HUDGate {
    id: gate

    required property LargeFilesSection section
    // Without Full Disk Access the startup disk's protected zones stay dark; the probe is the
    // settings' (which answers granted on Linux), so only an injected one shows the locked look.
    readonly property bool isGranted: section.accessGranted
    readonly property bool accessLocked: !isGranted && section.startupShown
    readonly property bool isIdle: reading.isIdle

    title: qsTr("Large Files")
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
    alert: isIdle && accessLocked ? qsTr("4 zones will stay dark") : ""
    footnote: isIdle && (!section.startupShown || section.disconnected) ? qsTr("Files on this disk can be looked at but not sent to Review.") : ""
    showsBeam: true
    artTop: 150
    artLeading: 335
    artBottom: 150
    artTrailing: 335
    onScanRequested: if (reading.session)
        reading.session.scan()
    onStopRequested: if (reading.session)
        reading.session.stop()

    art: SleepingBlocksView {
        anchors.fill: parent
        progress: gate.fraction
        isLocked: gate.isIdle && gate.accessLocked
        isLive: gate.isIdle
    }

    leading: Column {
        spacing: 14

        Column {
            spacing: 6

            HUDFact {
                objectName: "thresholdFact"
                title: qsTr("Threshold")
                value: gate.section.thresholdText
            }

            ThresholdRuler {
                share: gate.section.thresholdShare
            }
        }

        HUDFact {
            objectName: "scopeFact"
            title: qsTr("Scope")
            value: gate.section.scopeText
        }

        HUDLockedChip {
            visible: gate.isIdle && gate.accessLocked
        }
    }

    trailing: LargeFilesKindReadouts {
    }

    Component.onCompleted: section.recheckAccess()

    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive)
                gate.section.recheckAccess();
        }
    }

    HUDSession {
        id: reading

        session: gate.section.model ? gate.section.model.sessions.selected : null
    }
}
