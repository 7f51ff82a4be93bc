import QtQuick
import Kelvarin.HUD
import Kelvarin.Duplicates

// The Duplicates section when the startup disk could not be read.
HUDFailure {
    id: root

    required property DuplicatesModel model

    objectName: "duplicatesLockedGate"
    title: qsTr("Duplicates")
    detail: qsTr("This disk could not be read")
    retryTitle: qsTr("Scan again")
    onRetryRequested: root.model.session.scan()

    art: SleepingStacksView {
        anchors.fill: parent
        names: root.model.folderNames.map(row => row.title)
        progress: 0
        isLocked: true
        isLive: false
    }
}
