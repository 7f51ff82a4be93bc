import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Settings
import Kelvarin.Review

// The alerts of put back: an item that cannot go back where it was, one at a time in the order
// they came, any other failure once no conflict waits, and then what another program had put back
// already. Every page that puts an item back shows them over the same put backs.
Item {
    id: dialogs

    property PutBacks model: null

    readonly property var conflict: model ? model.conflict : ({})
    readonly property bool hasConflict: model !== null && model.conflictCount > 0
    readonly property bool hasFailure: model !== null && model.failure !== "" && !hasConflict
    readonly property bool hasNotice: model !== null && model.notice !== "" && !hasConflict && !hasFailure

    function skip() {
        if (dialogs.hasConflict)
            dialogs.model.dismissConflict(dialogs.conflict.itemID);
    }
    function choosePlace() {
        chooser.itemID = dialogs.conflict.itemID;
        chooser.startFolder = dialogs.conflict.startFolder || "";
        chooser.choose();
    }

    Dialog {
        id: conflictAlert
        objectName: "recoveryConflict"
        modal: true
        anchors.centerIn: parent
        width: 400
        visible: dialogs.hasConflict && !chooser.isOpen
        closePolicy: Popup.NoAutoClose
        title: dialogs.conflict.title || ""

        KeyClaim {
            layer: KeyClaim.ModalDialog
            enabled: conflictAlert.visible
            keys: KeyClaim.Escape
            onEscapePressed: dialogs.skip()
        }

        Label {
            objectName: "recoveryConflictMessage"
            width: parent.width
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: dialogs.conflict.message || ""
        }

        footer: DialogButtonBox {
            Button {
                objectName: "recoveryChoosePlace"
                visible: dialogs.conflict.canChoose === true
                text: qsTr("Choose a place")
                highlighted: true
                onClicked: dialogs.choosePlace()
            }
            Button {
                objectName: "recoverySkip"
                text: qsTr("Skip")
                onClicked: dialogs.skip()
            }
        }
    }

    Dialog {
        id: failureAlert
        objectName: "recoveryFailure"
        modal: true
        anchors.centerIn: parent
        width: 400
        visible: dialogs.hasFailure
        closePolicy: Popup.CloseOnEscape
        title: qsTr("It could not be put back")
        onClosed: if (dialogs.model)
            dialogs.model.clearFailure()

        KeyClaim {
            layer: KeyClaim.ModalDialog
            enabled: failureAlert.visible
            keys: KeyClaim.Return | KeyClaim.Escape
            onReturnPressed: dialogs.model.clearFailure()
            onEscapePressed: dialogs.model.clearFailure()
        }

        Label {
            width: parent.width
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: dialogs.model ? dialogs.model.failure : ""
        }

        footer: DialogButtonBox {
            Button {
                objectName: "recoveryFailureOK"
                text: qsTr("OK")
                onClicked: dialogs.model.clearFailure()
            }
        }
    }

    Dialog {
        id: noticeAlert
        objectName: "recoveryNotice"
        modal: true
        anchors.centerIn: parent
        width: 400
        // Only its answer clears it: hidden while a conflict or failure shows, it waits for them.
        visible: dialogs.hasNotice
        closePolicy: Popup.NoAutoClose
        title: qsTr("Already put back")

        KeyClaim {
            layer: KeyClaim.ModalDialog
            enabled: noticeAlert.visible
            keys: KeyClaim.Return | KeyClaim.Escape
            onReturnPressed: dialogs.model.clearNotice()
            onEscapePressed: dialogs.model.clearNotice()
        }

        Label {
            objectName: "recoveryNoticeMessage"
            width: parent.width
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: dialogs.model ? dialogs.model.notice : ""
        }

        footer: DialogButtonBox {
            Button {
                objectName: "recoveryNoticeOK"
                text: qsTr("OK")
                onClicked: dialogs.model.clearNotice()
            }
        }
    }

    // The folder for a conflicting item; cancelling skips it. While it shows the alert waits; a
    // dialog the toolkit cannot make leaves the alert up.
    FolderChooser {
        id: chooser
        objectName: "recoveryFolderChooser"
        property string itemID: ""
        acceptLabel: qsTr("Put Back")
        onChosen: folders => {
            if (folders.length > 0)
                dialogs.model.putBackConflictInto(itemID, folders[0]);
            else
                dialogs.model.dismissConflict(itemID);
        }
        onCancelled: dialogs.model.dismissConflict(itemID)
    }
}
