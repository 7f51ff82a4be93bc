import QtQuick
import Kelvarin.HUD
import Kelvarin.Recovery

// The Recovery section as the shell shows it: the history below the toolbar, always dark, with the
// way to the Trash page.
SectionScreen {
    id: screen

    required property RecoveryModel model
    signal openTrash

    objectName: "recoveryScreen"
    Scheme.forced: Scheme.Dark
    color: Scheme.palette.neutral.step1

    RecoveryView {
        anchors.fill: parent
        model: screen.model
        offersTrash: true
        onOpenTrash: screen.openTrash()
    }
}
