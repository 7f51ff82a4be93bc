pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Resources
import Kelvarin.Review
import Kelvarin.Recovery

// The selected session: its day and time, "Put all back", and one row per group of its items.
Rectangle {
    id: panel
    objectName: "recoverySessionPanel"

    property string title: ""
    property var restorableIDs: []
    // Why "Put all back" is off, when nothing of the session can come back; "" else.
    property string putBackNote: ""
    property RowListModel rows: null
    property bool isWorking: false
    signal putBack(var ids)

    radius: 16
    color: Scheme.palette.neutral.step2

    Item {
        id: header
        x: 22
        y: 20
        width: parent.width - 44
        height: Math.max(titleText.implicitHeight, putAll.implicitHeight)
        Text {
            id: titleText
            textFormat: Text.PlainText
            objectName: "recoverySessionTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - putAll.width - 12
            elide: Text.ElideRight
            text: panel.title
            font: HUDType.system(17, Font.Bold)
            color: Scheme.palette.neutral.step12
        }
        ReviewTextButton {
            id: putAll
            objectName: "recoveryPutAllBack"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            kind: "prominent"
            text: qsTr("Put all back")
            width: implicitWidth + 12
            enabled: panel.restorableIDs.length > 0 && !panel.isWorking
            onClicked: panel.putBack(panel.restorableIDs)
        }
    }

    Text {
        id: note
        objectName: "recoveryPutBackNote"
        x: 22
        width: parent.width - 44
        anchors.top: header.bottom
        anchors.topMargin: 6
        visible: panel.putBackNote !== ""
        textFormat: Text.PlainText
        text: panel.putBackNote
        horizontalAlignment: Text.AlignRight
        wrapMode: Text.WordWrap
        font.pixelSize: 11
        color: Scheme.palette.neutral.step9
    }

    ListView {
        id: list
        objectName: "recoveryRows"
        x: 22
        width: parent.width - 44
        // Below the note only while it shows: a wrapped text's height is its own.
        anchors.top: note.visible ? note.bottom : header.bottom
        anchors.topMargin: 10 + 6
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        clip: true
        boundsBehavior: contentHeight > height ? Flickable.DragAndOvershootBounds : Flickable.StopAtBounds
        model: panel.rows
        ScrollBar.vertical: ScrollBar {
        }
        delegate: Column {
            id: line
            required property string title
            required property string symbol
            required property string ownerName
            required property string state
            required property string stateText
            required property string stateSymbol
            required property string stateRamp
            required property string stateHelp
            required property string detail
            required property string reasonText
            required property string help
            required property var bytes
            required property var restorableIDs
            required property string engine
            width: list.width
            // Every row, the first too, has a divider above it.
            Rectangle {
                width: parent.width
                height: 1
                color: Scheme.palette.neutral.step5
            }
            RecoveryItemRow {
                width: parent.width
                title: line.title
                symbol: line.symbol
                ownerName: line.ownerName
                stateName: line.state
                stateText: line.stateText
                stateSymbol: line.stateSymbol
                stateRamp: line.stateRamp
                stateHelp: line.stateHelp
                detail: line.detail
                reasonText: line.reasonText
                help: line.help
                bytes: line.bytes
                restorableIDs: line.restorableIDs
                engine: line.engine
                isWorking: panel.isWorking
                onPutBack: ids => panel.putBack(ids)
            }
        }
    }
}
