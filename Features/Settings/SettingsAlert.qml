import Kelvarin.Settings
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvarin.HUD

// A confirmation with one plain action and Cancel. Escape, Cancel and the action all close it.
Dialog {
    id: alert

    property bool shown: false
    property string message
    property string actionText

    signal confirmed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: 380
    closePolicy: Popup.CloseOnEscape

    onShownChanged: shown ? open() : close()
    onClosed: alert.shown = false

    contentItem: Text {
        objectName: "alertMessage"
        text: alert.message
        wrapMode: Text.WordWrap
        color: Theme.palette.neutral.step12
        font.pixelSize: 13
    }
    footer: DialogButtonBox {
        Button {
            objectName: "alertCancel"
            text: qsTr("Cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: "alertAction"
            text: alert.actionText
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
        onAccepted: { alert.confirmed(); alert.close() }
        onRejected: alert.close()
    }
}
