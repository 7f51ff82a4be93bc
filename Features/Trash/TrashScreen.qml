import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvarin.HUD
import Kelvarin.Resources
import Kelvarin.Review
import Kelvarin.Trash

// The Trash page of the Cleanup section: what every Trash folder of the user holds, the items we
// moved apart from everything else, and the two dialogs around deleting for good. Always dark. It
// reads the Trash again each time it appears, and on coming back to the application while a
// Trash folder could not be read.
SectionScreen {
    id: screen

    required property TrashModel model

    objectName: "trashScreen"
    Scheme.forced: Scheme.Dark
    color: Scheme.palette.neutral.step1
    Accessible.name: qsTr("Trash")

    signal openRecovery

    Component.onCompleted: model.reload()

    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive && screen.model.hasDeniedVolume)
                screen.model.reload();
        }
    }

    // The history could not be opened: its text, and another try.
    DeveloperMessage {
        objectName: "trashFailed"
        anchors.fill: parent
        visible: screen.model.display === "failed"
        symbol: "exclamationmark.triangle"
        title: qsTr("The history could not be opened")
        detail: screen.model.failedMessage

        ReviewTextButton {
            objectName: "tryAgain"
            text: qsTr("Try again")
            onClicked: screen.model.reload()
        }
    }

    BusyIndicator {
        objectName: "trashLoading"
        // The kit's progress colour, whichever style draws it (Basic spins in the palette's dark
        // colour, Fusion in its text colour): their own greys vanish on the dark ground.
        palette.dark: Scheme.palette.accent.step9
        palette.text: Scheme.palette.accent.step9
        visible: screen.model.display === "loading"
        running: visible
        anchors.centerIn: parent
        width: 28
        height: 28
    }

    Loader {
        anchors.fill: parent
        active: screen.model.display === "gate"
        sourceComponent: TrashGate {
            model: screen.model
            onOpenRecovery: screen.openRecovery()
        }
    }

    ColumnLayout {
        objectName: "trashPage"
        visible: screen.model.display === "page"
        enabled: !screen.model.isDeleting
        anchors {
            fill: parent
            leftMargin: 26
            rightMargin: 26
            topMargin: 22 + screen.topInset
            bottomMargin: 20
        }
        spacing: 22

        TrashHeader {
            Layout.fillWidth: true
            model: screen.model
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 20
            TrashRingPanel {
                Layout.preferredWidth: 340
                Layout.fillHeight: true
                model: screen.model
            }
            TrashLists {
                Layout.fillWidth: true
                Layout.fillHeight: true
                model: screen.model
            }
        }
    }

    Column {
        objectName: "trashEmpty"
        visible: screen.model.display === "empty"
        anchors.centerIn: parent
        spacing: 14
        TrashBadge {
            anchors.horizontalCenter: parent.horizontalCenter
            symbol: "trash"
            tint: Scheme.palette.success.step11
            fill: Scheme.palette.success.step3
            side: 84
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("The Trash is empty")
            font.pixelSize: 20
            font.bold: true
            color: Scheme.palette.neutral.step12
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: screen.model.waitingCount === 0 ? qsTr("Nothing waiting to be freed") : screen.model.countedText("%lld items wait on a disk that is not connected", screen.model.waitingCount)
            font.pixelSize: 13
            color: Scheme.palette.neutral.step11
        }
    }

    TrashConfirmation {
        model: screen.model
    }
    TrashOutcomeView {
        model: screen.model
    }
    // A put back from a row goes through Recovery: its alerts show here too.
    RecoveryDialogs {
        anchors.fill: parent
        model: screen.model.recovery
    }
}
