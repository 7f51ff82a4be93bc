import Kelvarin.Settings
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvarin.HUD

// A confirmation with one plain action and Cancel. Escape, Cancel and the action all close it.
// `shown` is the pane's to bind: closing reports `dismissed` and leaves the binding alone, so the
// pane's flag opens the alert again next time.
Dialog {
    id: alert

    property bool shown: false
    property string message
    property string actionText

    signal confirmed
    signal dismissed

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: 380
    closePolicy: Popup.CloseOnEscape
    // A popup takes its window's colours; the Settings window draws with the kit's.
    palette: Theme.dark ? darkControls : lightControls
    ControlPalette {
        id: lightControls
        ramps: Theme.lightPalette
    }
    ControlPalette {
        id: darkControls
        ramps: Theme.darkPalette
    }

    onShownChanged: shown ? open() : close()
    onClosed: alert.dismissed()

    contentItem: Text {
        textFormat: Text.PlainText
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
        onAccepted: {
            alert.confirmed();
            alert.close();
        }
        onRejected: alert.close()
    }
}
