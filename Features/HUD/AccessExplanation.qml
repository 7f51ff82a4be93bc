import QtQuick
import QtQuick.Controls
import Kelvarin.HUD

// Why some folders stay unread, for the access links: no settings page grants access here, so the
// link explains in place. Opens under the item it belongs to, or above it where the window ends;
// it never leaves the window. A click elsewhere or Escape closes it, and while it is open the
// window's own keys (Ctrl+1…9) still work: a popup that closes on Escape by itself would hold
// every shortcut of the window, so Escape comes through the window's key dispatcher instead.
Popup {
    id: popup

    objectName: "accessExplanation"
    y: parent ? parent.height + 6 : 0
    width: 280
    padding: 12
    // Qt keeps a popup with margins inside its window, flipping it above its item if need be.
    margins: 8
    closePolicy: Popup.CloseOnPressOutside

    background: Rectangle {
        radius: 10
        color: Scheme.palette.neutral.step3
        border.width: 1
        border.color: Scheme.palette.neutral.step6
    }

    contentItem: Item {
        implicitHeight: explanation.implicitHeight

        Text {
            id: explanation

            objectName: "accessExplanationText"
            width: parent.width
            textFormat: Text.PlainText
            text: qsTr("Some system folders can only be read by their owner (often the administrator). The scan counts them as not identified.")
            wrapMode: Text.WordWrap
            font: HUDType.system(12)
            color: Scheme.palette.neutral.step12
        }

        // Inside the popup's own item, which reaches the window's dispatcher once it is shown.
        KeyClaim {
            layer: KeyClaim.ModalDialog
            keys: KeyClaim.Escape
            enabled: popup.visible
            onEscapePressed: popup.close()
        }
    }
}
