import Kelvarin.HUD
import Kelvarin.LargeFiles
import QtQuick
import QtQuick.Controls

// Raised while the model holds a folder it refused as the place: the folder is not on the shown
// disk. "OK" and Escape both clear it.
Dialog {
    id: alert

    required property LargeFilesSection section
    readonly property bool isRaised: section.refusedMessage !== ""

    objectName: "refusedFolderAlert"
    modal: true
    width: 380
    anchors.centerIn: Overlay.overlay
    closePolicy: Popup.NoAutoClose
    title: section.refusedTitle
    visible: isRaised
    onClosed: section.clearRefused()

    KeyClaim {
        layer: KeyClaim.ModalDialog
        enabled: alert.visible
        keys: KeyClaim.Escape | KeyClaim.Return
        onEscapePressed: alert.close()
        onReturnPressed: alert.close()
    }

    contentItem: Label {
        textFormat: Text.PlainText
        objectName: "refusedMessage"
        text: alert.section.refusedMessage
        wrapMode: Text.WordWrap
    }

    footer: DialogButtonBox {
        Button {
            objectName: "refusedOK"
            text: qsTr("OK")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
        onAccepted: alert.close()
    }
}
