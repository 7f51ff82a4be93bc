import Kelvarin.Review
import QtQuick
import Kelvarin.HUD
import Kelvarin.Resources

// How much of the selection comes back from the Trash and how much is gone for good.
Row {
    id: facts
    property real oneWayBytes: 0
    property real backBytes: 0
    spacing: 18
    Accessible.role: Accessible.StaticText
    Accessible.name: (back.visible ? backText.text + ", " : "") + goneText.text
    Row {
        id: back
        visible: facts.backBytes >= 1
        spacing: 5
        Symbol {
            name: "arrow.uturn.backward"
            size: 12
            color: Scheme.palette.neutral.step11
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: backText
            textFormat: Text.PlainText
            text: qsTr("%1 back anytime").arg(ByteUnitsStore.format(facts.backBytes))
            font.pixelSize: 11
            color: Scheme.palette.neutral.step11
        }
    }
    Row {
        spacing: 5
        Symbol {
            name: "flame.fill"
            size: 12
            color: Scheme.palette.danger.step11
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: goneText
            textFormat: Text.PlainText
            text: qsTr("%1 gone for good").arg(ByteUnitsStore.format(facts.oneWayBytes))
            font.pixelSize: 11
            color: Scheme.palette.danger.step11
        }
    }
}
