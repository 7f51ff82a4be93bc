import QtQuick
import Kelvarin.HUD
import Kelvarin.SystemCleanup

// The System Cleanup page when the last scan of the startup disk failed: the locked card that
// offers to scan again, over the four groups asleep.
HUDFailure {
    id: root

    required property SystemCleanupModel model

    objectName: "systemCleanupLockedGate"
    title: qsTr("System Cleanup")
    detail: qsTr("This disk could not be read")
    retryTitle: qsTr("Scan again")
    onRetryRequested: root.model.session.scan()

    art: SleepingStacksView {
        anchors.fill: parent
        names: root.model.gate.groupNames
        progress: 0
        isLocked: true
        isLive: false
    }
}
