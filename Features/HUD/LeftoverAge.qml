import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Resources

// How long ago a file last changed, as a small capsule with a clock; nothing without a date.
// `now` is the moment the age is told from.
Rectangle {
    id: root

    property var date
    property date now: new Date()
    readonly property bool hasDate: date instanceof Date && !isNaN(date.getTime())

    objectName: "leftoverAge"
    visible: hasDate
    implicitWidth: hasDate ? content.implicitWidth + 16 : 0
    implicitHeight: content.implicitHeight + 6
    radius: height / 2
    color: Scheme.palette.neutral.step3

    Row {
        id: content

        anchors.centerIn: parent
        spacing: 4

        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: "clock"
            size: 10
            color: Scheme.palette.neutral.step11
        }

        Text {
            textFormat: Text.PlainText
            objectName: "ageText"
            anchors.verticalCenter: parent.verticalCenter
            text: root.hasDate ? AppFormat.shortAge(root.date, root.now) : ""
            font.pixelSize: 11
            color: Scheme.palette.neutral.step11
        }
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
        ToolTip.visible: containsMouse && root.hasDate
        ToolTip.delay: Theme.toolTipDelay
        ToolTip.text: root.hasDate ? AppFormat.lastChanged(root.date) : ""
    }
}
