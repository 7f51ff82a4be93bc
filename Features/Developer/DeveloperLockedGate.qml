import QtQuick
import Kelvarin.HUD
import Kelvarin.Developer

// The Developer section when the startup disk could not be read.
HUDFailure {
    id: root

    required property DeveloperSection section

    objectName: "developerLockedGate"
    title: qsTr("Developer")
    detail: qsTr("This disk could not be read")
    retryTitle: qsTr("Scan again")
    onRetryRequested: if (root.section.model)
        root.section.model.session.scan()

    art: SleepingStacksView {
        anchors.fill: parent
        names: root.section.toolNames.slice(0, 9)
        progress: 0
        isLocked: true
        isLive: false
    }
}
