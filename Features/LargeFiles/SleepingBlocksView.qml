import Kelvarin.HUD
import Kelvarin.LargeFiles
import QtQuick
import QtQuick.Window

// The Large Files gates' idle art: nine blocks on a gridded plate that light from left to right
// as the scan passes them, two empty size tags, and while locked the "Mail" zone with its lock.
// While live it sways slowly and, before a scan, breathes.
Item {
    id: view

    property real progress: 0
    property bool isLocked: false
    property bool isLive: true

    objectName: "sleepingBlocks"
    Accessible.ignored: true

    SleepingClock {
        id: clock

        // A hidden view keeps still: its canvas would repaint every step though nothing shows it.
        isLive: view.isLive && view.visible
        windowActive: view.Window.active
    }

    SleepingBlocksCanvas {
        id: canvas

        objectName: "sleepingBlocksCanvas"
        anchors.fill: parent
        progress: view.progress
        isLocked: view.isLocked
        time: clock.time
        moves: clock.moves
        sways: clock.sways
        increasedContrast: Theme.increasedContrast
        edgeColor: Scheme.palette.signal.step9
        brightEdgeColor: Scheme.palette.signal.step12
        warningEdgeColor: Scheme.palette.warning.step9
        baseColor: Scheme.palette.signal.step1
    }

    Column {
        objectName: "lockBadge"
        visible: view.isLocked
        x: canvas.lockAnchor.x - width / 2
        y: canvas.lockAnchor.y - 30 - height / 2
        spacing: 4

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 26
            height: 26
            color: Scheme.palette.neutral.faded(1, 0.8)
            border.width: 1
            border.color: Scheme.palette.warning.step9

            Symbol {
                anchors.centerIn: parent
                name: "lock.fill"
                size: 12
                color: Scheme.palette.warning.step9
            }
        }

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: mail.implicitWidth + 12
            height: mail.implicitHeight + 4
            color: Scheme.palette.neutral.faded(1, 0.8)

            Text {
                id: mail
                textFormat: Text.PlainText

                anchors.centerIn: parent
                text: qsTr("Mail").toUpperCase()
                font: HUDType.label
                color: Scheme.palette.warning.step9
            }
        }
    }

    Repeater {
        model: canvas.tagAnchors

        Column {
            required property var modelData

            objectName: "sizeTag"
            x: modelData.x - width / 2
            y: modelData.y - 24 - height / 2
            spacing: 0

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: dashes.implicitWidth + 24
                height: dashes.implicitHeight + 6
                color: Scheme.palette.neutral.faded(1, 0.85)
                border.width: 1
                border.color: Scheme.palette.signal.faded(9, 0.6)

                Text {
                    id: dashes
                    textFormat: Text.PlainText

                    anchors.centerIn: parent
                    text: "--"
                    font: HUDType.mono(11)
                    color: Scheme.palette.signal.step12
                }
            }

            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 3

                Repeater {
                    model: 6

                    Rectangle {
                        width: 1
                        height: 2
                        color: Scheme.palette.signal.faded(9, 0.6)
                    }
                }
            }
        }
    }
}
