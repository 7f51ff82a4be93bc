import QtQuick
import Kelvarin.HUD
import Kelvarin.ScanSessions
import Kelvarin.Shell

// A section whose screen is not built yet: the scan gate on its session, titled with the
// section's name; Recovery and the Trash page show the frame and title only.
SectionScreen {
    id: placeholder
    objectName: "sectionPlaceholder"

    property string title
    property ScanSession session: null
    property bool scans: true

    ScanRingState {
        id: state
        session: placeholder.session
    }

    HUDGate {
        objectName: "sectionGate"
        anchors.fill: parent
        visible: placeholder.scans
        title: placeholder.title
        phase: state.phase
        hasVolume: state.hasVolume
        volumeTotal: state.volumeTotal
        volumeFree: state.volumeFree
        volumePurgeable: state.volumePurgeable
        countedBytes: placeholder.session ? placeholder.session.countedBytes : 0
        countedFiles: placeholder.session ? placeholder.session.countedFiles : 0
        canScan: placeholder.session ? !placeholder.session.isDisconnected : false
        onScanRequested: if (placeholder.session)
            placeholder.session.scan()
        onStopRequested: if (placeholder.session)
            placeholder.session.stop()
    }

    HUDFrame {
        objectName: "sectionFrame"
        anchors.fill: parent
        visible: !placeholder.scans
        title: placeholder.title
    }
}
