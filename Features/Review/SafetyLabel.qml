import Kelvarin.Review
import QtQuick
import QtQuick.Controls
import Kelvarin.HUD

// The header line above one safety class's groups in the tray list.
Item {
    id: label

    property string safety: "safe"
    property string title: ""
    property string detail: ""
    property bool isInsideApp: false

    implicitHeight: row.implicitHeight + 14 + 4
    implicitWidth: row.implicitWidth + row.x
    Accessible.role: Accessible.Heading
    Accessible.name: title
    Accessible.description: detail

    Row {
        id: row
        x: label.isInsideApp ? 46 : 6
        y: 14
        spacing: 7
        SafetyMark {
            safety: label.safety
            side: 8
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            text: label.title.toUpperCase()
            font.pixelSize: 11
            font.weight: Font.DemiBold
            font.letterSpacing: 0.6
            color: label.safety === "oneWay" ? Scheme.palette.danger.step11 : Scheme.palette.neutral.step11
            Accessible.ignored: true
        }
        Text {
            textFormat: Text.PlainText
            visible: label.safety === "oneWay"
            text: qsTr("Can't be put back")
            font.pixelSize: 11
            color: Scheme.palette.neutral.step11
            Accessible.ignored: true
        }
    }
    HoverHandler {
        id: hover
    }
    ToolTip.visible: hover.hovered && detail !== ""
    ToolTip.text: detail
}
