import QtQuick
import Kelvarin.HUD

// A key cap beside an action, balanced by an invisible copy on the other side so the action
// sits in the middle of the row.
Row {
    id: root

    property string keyText
    property string keyTone: "signal"
    default property alias action: slot.data

    spacing: 18

    KeyCap {
        anchors.verticalCenter: parent.verticalCenter
        text: root.keyText
        tone: root.keyTone
        opacity: 0
    }

    Item {
        id: slot

        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
        width: implicitWidth
        height: implicitHeight
    }

    KeyCap {
        anchors.verticalCenter: parent.verticalCenter
        text: root.keyText
        tone: root.keyTone
    }
}
