import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Resources
import Kelvarin.Review
import Kelvarin.Recovery

// The Recovery section: everything the application moved, one line per cleanup session, newest
// first, beside the chosen session's items, under the total that can still be put back. Always
// dark. It loads the history each time it is shown.
Item {
    id: view
    objectName: "recoveryView"

    required property RecoveryModel model
    // Whether the header offers the Trash button, which asks for the Cleanup section's Trash page.
    property bool offersTrash: false

    signal openTrash

    readonly property bool showsList: model.state !== "failed" && model.entries.count > 0

    Scheme.forced: Scheme.Dark
    Accessible.name: qsTr("Recovery")
    Component.onCompleted: model.reload()

    Rectangle {
        anchors.fill: parent
        color: Scheme.palette.neutral.step1
    }

    BusyIndicator {
        objectName: "recoveryLoading"
        // The kit's progress colour, whichever style draws it (Basic spins in the palette's dark
        // colour, Fusion in its text colour): their own greys vanish on the dark ground.
        palette.dark: Scheme.palette.accent.step9
        palette.text: Scheme.palette.accent.step9
        anchors.centerIn: parent
        visible: view.model.state === "loading" && view.model.entries.count === 0
        running: visible
        width: 28
        height: 28
    }

    DeveloperMessage {
        objectName: "recoveryEmpty"
        anchors.fill: parent
        visible: view.model.state === "loaded" && view.model.entries.count === 0
        symbol: "arrow.uturn.backward"
        title: qsTr("Nothing to put back")
        detail: qsTr("What you move to the Trash appears here.")
    }

    DeveloperMessage {
        objectName: "recoveryFailed"
        anchors.fill: parent
        visible: view.model.state === "failed"
        symbol: "exclamationmark.triangle"
        title: qsTr("The history could not be opened")
        detail: view.model.failedMessage

        ReviewTextButton {
            objectName: "recoveryTryAgain"
            text: qsTr("Try again")
            onClicked: view.model.reload()
        }
    }

    Item {
        id: list
        objectName: "recoveryList"
        anchors.fill: parent
        anchors.leftMargin: 26
        anchors.rightMargin: 26
        anchors.topMargin: 22
        anchors.bottomMargin: 20
        visible: view.showsList

        Item {
            id: header
            width: parent.width
            height: total.implicitHeight
            Text {
                id: total
                textFormat: Text.PlainText
                objectName: "recoveryTotal"
                text: ByteUnitsStore.binary, ByteUnitsStore.format(view.model.restorableBytes)
                font: HUDType.mono(44)
                color: Scheme.palette.neutral.step12
            }
            Text {
                id: putBackCaption
                textFormat: Text.PlainText
                anchors.left: total.right
                anchors.leftMargin: 12
                anchors.baseline: total.baseline
                text: qsTr("can be put back")
                font: HUDType.callout
                color: Scheme.palette.neutral.step11
            }
            Text {
                textFormat: Text.PlainText
                objectName: "recoveryUnreadableNote"
                anchors.left: putBackCaption.right
                anchors.leftMargin: 12
                anchors.baseline: total.baseline
                visible: text.length > 0
                text: view.model.unreadableNote
                font: HUDType.callout
                color: Scheme.palette.neutral.step11
            }
            Item {
                objectName: "recoveryTrashButton"
                anchors.right: parent.right
                anchors.verticalCenter: total.verticalCenter
                visible: view.offersTrash
                width: trashRow.implicitWidth
                height: trashRow.implicitHeight
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Trash")
                Accessible.onPressAction: view.openTrash()
                Row {
                    id: trashRow
                    spacing: 5
                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "trash"
                        size: 12
                        color: Scheme.palette.accent.step11
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: qsTr("Trash")
                        font: HUDType.system(12, Font.Medium)
                        color: Scheme.palette.accent.step11
                    }
                }
                TapHandler {
                    onTapped: view.openTrash()
                }
            }
        }

        RecoveryTimeline {
            id: timeline
            anchors.top: header.bottom
            anchors.topMargin: 20
            anchors.bottom: parent.bottom
            width: 290
            entries: view.model.entries
            selected: view.model.selectedID
            onSelect: sessionID => view.model.selection = sessionID
        }

        RecoverySessionPanel {
            anchors.top: header.bottom
            anchors.topMargin: 20
            anchors.bottom: parent.bottom
            anchors.left: timeline.right
            anchors.leftMargin: 22
            anchors.right: parent.right
            visible: view.model.selectedID !== ""
            title: view.model.selectedTitle
            restorableIDs: view.model.selectedRestorableIDs
            putBackNote: view.model.selectedPutBackNote
            rows: view.model.rows
            isWorking: view.model.isWorking
            onPutBack: ids => view.model.putBackItems(ids)
        }
    }

    RecoveryDialogs {
        anchors.fill: parent
        model: view.model
    }
}
