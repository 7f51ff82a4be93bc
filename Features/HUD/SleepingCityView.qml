pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Window
import Kelvarin.HUD

// The idle town: towers wake from the centre outward as `progress` goes from 0 to 1, and with
// `locked` above 0 the towers of the locked zones dim and carry lock tags. While live it sways
// slowly and, fully asleep, breathes (the tags do not).
Item {
    id: view

    property real progress: 0
    property real locked: 0
    property bool isLive: true
    readonly property var tagNames: [qsTr("Mail"), qsTr("Messages"), qsTr("Safari"), qsTr("Time Machine")]

    objectName: "sleepingCity"
    Accessible.ignored: true

    SleepingClock {
        id: clock

        // A hidden view keeps still: its canvas would repaint every step though nothing shows it.
        isLive: view.isLive && view.visible
        windowActive: view.Window.active
    }

    SleepingCityCanvas {
        id: canvas

        objectName: "sleepingCityCanvas"
        anchors.fill: parent
        progress: view.progress
        locked: view.locked
        time: clock.time
        moves: clock.moves
        sways: clock.sways
        increasedContrast: Theme.increasedContrast
        wireColor: Scheme.palette.signal.step9
        topColor: Scheme.palette.signal.step12
        amberColor: Scheme.palette.warning.step9
        darkColor: Scheme.palette.signal.step1
        shadowColor: Scheme.palette.neutral.step1
        categoryColors: [Scheme.palette.applications, Scheme.palette.documents, Scheme.palette.developer, Scheme.palette.media, Scheme.palette.appData, Scheme.palette.system]
    }

    Repeater {
        model: view.locked > 0 ? Math.min(canvas.anchorPoints.length, view.tagNames.length) : 0

        Column {
            id: tag

            required property int index
            readonly property point anchor: canvas.anchorPoints[index] ?? Qt.point(0, 0)
            readonly property color tint: view.locked > 0.5 ? Scheme.palette.warning.step9 : Scheme.palette.signal.step9

            objectName: "lockTag"
            x: anchor.x - width / 2
            y: anchor.y - 34 - height / 2
            spacing: 4
            opacity: Math.min(view.locked * 1.4, 1)

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 26
                height: 26
                color: Scheme.palette.neutral.faded(1, 0.8)
                border.width: 1
                border.color: tag.tint

                Symbol {
                    anchors.centerIn: parent
                    name: view.locked > 0.5 ? "lock.fill" : "lock.open.fill"
                    size: 12
                    color: tag.tint
                }
            }

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: label.implicitWidth + 12
                height: label.implicitHeight + 4
                color: Scheme.palette.neutral.faded(1, 0.8)

                Text {
                    id: label
                    textFormat: Text.PlainText

                    objectName: "tagLabel"
                    anchors.centerIn: parent
                    text: view.tagNames[tag.index]
                    font: HUDType.label
                    color: tag.tint
                }
            }
        }
    }
}
