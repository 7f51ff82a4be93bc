pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Resources
import Kelvarin.Review

// What a finished run did: a badge, the sums, one row per result, Recovery and Done.
Item {
    id: panel

    property var rows: []
    property var summary: ({})
    readonly property var facts: ReviewResultLine.panel(rows, summary)
    signal openRecovery
    signal done
    signal reviewAgain(var ids)

    // What stayed comes into view: the rows list what moved first.
    onRowsChanged: Qt.callLater(panel.showFirstStayed)
    function showFirstStayed() {
        if ((panel.facts.firstStayedRow ?? -1) >= 0)
            list.positionViewAtIndex(panel.facts.firstStayedRow, ListView.Center);
    }

    Column {
        id: header
        width: parent.width
        topPadding: 18
        spacing: 10
        Accessible.role: Accessible.StaticText
        Accessible.name: trashSum.visible ? trashBytes.text + " " + trashLabel.text : toolBytes.text + " " + toolLabel.text

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64
            height: 64
            radius: 32
            readonly property RampColors ramp: panel.facts.nothingMoved ? Scheme.palette.warning : Scheme.palette.success
            color: ramp.step3
            Accessible.ignored: true
            Symbol {
                anchors.centerIn: parent
                name: panel.facts.nothingMoved ? "exclamationmark" : "checkmark"
                size: 28
                color: parent.ramp.step11
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 28
            Column {
                id: trashSum
                visible: !!panel.facts.showsTrash
                spacing: 4
                Text {
                    id: trashBytes
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: ByteUnitsStore.format(panel.facts.trashedBytes || 0)
                    font.pixelSize: 34
                    font.weight: Font.DemiBold
                    color: Scheme.palette.neutral.step12
                }
                Text {
                    id: trashLabel
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: panel.facts.trashLabel || ""
                    font.pixelSize: 12
                    color: Scheme.palette.neutral.step11
                }
            }
            Column {
                visible: !!panel.facts.showsTools
                spacing: 4
                Text {
                    id: toolBytes
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: ByteUnitsStore.format(panel.facts.freedBytes || 0)
                    font.pixelSize: 34
                    font.weight: Font.DemiBold
                    color: Scheme.palette.neutral.step12
                }
                Text {
                    id: toolLabel
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: panel.facts.toolsLabel || ""
                    font.pixelSize: 12
                    color: Scheme.palette.neutral.step11
                }
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: (panel.facts.warning || "") !== ""
            spacing: 6
            Symbol {
                name: "exclamationmark.triangle"
                size: 13
                color: Scheme.palette.warning.step11
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: Text.PlainText
                text: panel.facts.warning || ""
                font.pixelSize: 12
                color: Scheme.palette.warning.step11
                wrapMode: Text.WordWrap
                width: Math.min(implicitWidth, panel.width - 40)
            }
        }
        Row {
            objectName: "resultStayedLine"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: (panel.facts.stayedLine || "") !== ""
            spacing: 6
            Symbol {
                name: "exclamationmark.triangle"
                size: 13
                color: Scheme.palette.warning.step11
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: Text.PlainText
                text: panel.facts.stayedLine || ""
                font.pixelSize: 12
                color: Scheme.palette.warning.step11
                wrapMode: Text.WordWrap
                width: Math.min(implicitWidth, panel.width - 40)
            }
        }
    }

    ListView {
        id: list
        objectName: "resultList"
        anchors.top: header.bottom
        anchors.topMargin: 18
        anchors.bottom: footer.top
        anchors.bottomMargin: 18
        width: parent.width
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
        }
        model: panel.rows
        delegate: Column {
            id: resultLine
            required property var modelData
            width: list.width
            Rectangle {
                width: parent.width
                height: 1
                color: Scheme.palette.neutral.step5
            }
            ReviewResultRow {
                width: parent.width
                row: resultLine.modelData
                onReviewAgain: panel.reviewAgain(resultLine.modelData.reviewItemIDs)
            }
        }
    }

    Column {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        spacing: 12
        Row {
            width: parent.width
            spacing: 10
            ReviewTextButton {
                objectName: "openRecovery"
                width: (parent.width - 10) / 2
                text: qsTr("Recovery")
                onClicked: panel.openRecovery()
            }
            ReviewTextButton {
                width: (parent.width - 10) / 2
                text: qsTr("Done")
                kind: "prominent"
                onClicked: panel.done()
            }
        }
        Text {
            textFormat: Text.PlainText
            visible: !!panel.facts.showsCaption
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Freed when you empty the Trash")
            font.pixelSize: 11
            color: Scheme.palette.neutral.step11
        }
    }
}
