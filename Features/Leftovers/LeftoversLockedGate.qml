import QtQuick
import Kelvarin.HUD
import Kelvarin.Leftovers

// The Leftovers section when the startup disk could not be read.
HUDFailure {
    id: root

    required property LeftoversSection section

    objectName: "leftoversLockedGate"
    title: qsTr("Leftovers")
    detail: qsTr("This disk could not be read")
    retryTitle: qsTr("Scan again")
    onRetryRequested: root.section.model.session.scan()

    art: SleepingStacksView {
        anchors.fill: parent
        names: root.section.places.map(row => row.title)
        progress: 0
        isLocked: true
        isLive: false
    }
}
