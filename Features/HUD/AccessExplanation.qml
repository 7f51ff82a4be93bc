import QtQuick
import QtQuick.Controls
import Kelvarin.HUD

// Why some folders stay unread, for the access links: no settings page grants access here, so the
// link explains in place. Opens under the item it belongs to; a click elsewhere or Escape closes it.
Popup {
    id: popup

    objectName: "accessExplanation"
    y: parent ? parent.height + 6 : 0
    width: 280
    padding: 12
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        radius: 10
        color: Scheme.palette.neutral.step3
        border.width: 1
        border.color: Scheme.palette.neutral.step6
    }

    contentItem: Text {
        textFormat: Text.PlainText
        objectName: "accessExplanationText"
        text: qsTr("Some system folders can only be read by their owner (often the administrator). The scan counts them as not identified.")
        wrapMode: Text.WordWrap
        font: HUDType.system(12)
        color: Scheme.palette.neutral.step12
    }
}
