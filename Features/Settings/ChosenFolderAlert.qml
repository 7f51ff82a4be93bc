import Kelvarin.HUD
import QtQuick
import QtQuick.Controls

// Says why a folder picked in a folder dialog was not used. Shown while `message` is set; "OK"
// and Escape both close it and report `dismissed`, which clears the message.
Dialog {
    id: alert

    property string message

    signal dismissed

    objectName: "chosenFolderAlert"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: 380
    closePolicy: Popup.CloseOnEscape
    visible: message !== ""
    onClosed: alert.dismissed()

    KeyClaim {
        layer: KeyClaim.ModalDialog
        enabled: alert.visible
        keys: KeyClaim.Escape | KeyClaim.Return
        onEscapePressed: alert.close()
        onReturnPressed: alert.close()
    }

    contentItem: Label {
        textFormat: Text.PlainText
        objectName: "chosenFolderMessage"
        text: alert.message
        wrapMode: Text.WordWrap
    }

    footer: DialogButtonBox {
        Button {
            objectName: "chosenFolderOK"
            text: qsTr("OK")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
        onAccepted: alert.close()
    }
}
