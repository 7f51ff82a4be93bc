import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Resources
import Kelvarin.Review

// One line of a session's items: icon, name and where it was, what became of it, its size and,
// while any of its items can come back, "Put back".
Item {
    id: row
    objectName: "recoveryItemRow"

    property string title: ""
    property string symbol: ""
    property string ownerName: ""
    // Beside the name: a Docker object's engine while the session holds two engines' objects.
    property string engine: ""
    property string stateName: ""
    property string stateText: ""
    property string stateSymbol: ""
    property string stateRamp: "neutral"
    property string stateHelp: ""
    property string detail: ""
    property string reasonText: ""
    property string help: ""
    property var bytes: 0
    property var restorableIDs: []
    property bool isWorking: false
    signal putBack(var ids)

    readonly property bool isRestorable: restorableIDs.length > 0
    readonly property color stateColor: Scheme.palette[stateRamp].step11

    implicitHeight: Math.max(32, texts.implicitHeight) + 24
    opacity: isRestorable ? 1 : 0.7
    Accessible.role: Accessible.Grouping
    Accessible.name: [title, engine, detail, stateText, ByteUnitsStore.format(bytes)].filter(t => t !== "").join(", ")

    ItemIcon {
        id: icon
        anchors.verticalCenter: parent.verticalCenter
        side: 32
        symbol: row.symbol
        ownerName: row.ownerName
    }

    Column {
        id: texts
        anchors.left: icon.right
        anchors.leftMargin: 12
        anchors.right: stateBox.left
        anchors.rightMargin: 8 + 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Row {
            width: parent.width
            spacing: 6
            Text {
                id: titleText
                width: Math.min(implicitWidth, parent.width - (engineText.visible ? engineText.implicitWidth + 6 : 0))
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: row.title
                font: HUDType.system(13, Font.DemiBold)
                color: Scheme.palette.neutral.step12
            }
            Text {
                id: engineText
                objectName: "recoveryEngine"
                visible: text !== ""
                anchors.baseline: titleText.baseline
                textFormat: Text.PlainText
                text: row.engine
                font: HUDType.system(12)
                color: Scheme.palette.neutral.step11
            }
        }
        Item {
            id: detailLine
            objectName: "recoveryDetailLine"
            width: parent.width
            height: detailText.implicitHeight
            readonly property string helpText: row.help
            Row {
                spacing: 6
                width: parent.width
                Text {
                    id: detailText
                    width: Math.min(implicitWidth, parent.width - (reason.visible ? reason.implicitWidth + 6 : 0))
                    elide: Text.ElideMiddle
                    textFormat: Text.PlainText
                    text: row.detail
                    font: HUDType.system(10)
                    color: Scheme.palette.neutral.step11
                }
                Text {
                    id: reason
                    textFormat: Text.PlainText
                    objectName: "recoveryReason"
                    visible: row.reasonText !== ""
                    text: row.reasonText
                    font: HUDType.system(10)
                    color: Scheme.palette.warning.step11
                }
            }
            HoverHandler {
                id: detailHover
            }
            ToolTip {
                id: helpTip
                text: row.help
                visible: detailHover.hovered && row.help !== ""
                delay: Theme.toolTipDelay
                // The paths come from the disk: drawn as written, never as markup.
                contentItem: Text {
                    text: helpTip.text
                    textFormat: Text.PlainText
                    font: helpTip.font
                    wrapMode: Text.Wrap
                    color: helpTip.palette.toolTipText
                }
            }
        }
    }

    Row {
        id: stateBox
        objectName: "recoveryState"
        anchors.right: sizeText.left
        anchors.verticalCenter: parent.verticalCenter
        width: 150
        spacing: 5
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: row.stateSymbol
            size: 12
            color: row.stateColor
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: row.stateText
            font: HUDType.system(12, Font.DemiBold)
            color: row.stateColor
        }
        HoverHandler {
            id: stateHover
        }
        ToolTip.text: row.stateHelp
        ToolTip.visible: stateHover.hovered && row.stateHelp !== ""
        ToolTip.delay: Theme.toolTipDelay
    }

    Text {
        id: sizeText
        textFormat: Text.PlainText
        anchors.right: action.left
        // The toolkit's "Put back" is a little wider than its box: the size keeps clear of it.
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 90
        horizontalAlignment: Text.AlignRight
        text: ByteUnitsStore.binary, ByteUnitsStore.format(row.bytes)
        font: HUDType.mono(13)
        color: row.isRestorable ? Scheme.palette.neutral.step12 : Scheme.palette.neutral.step11
    }

    Item {
        id: action
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 90
        height: 28
        ReviewTextButton {
            objectName: "recoveryPutBack"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: row.isRestorable
            enabled: !row.isWorking
            text: qsTr("Put back")
            onClicked: row.putBack(row.restorableIDs)
        }
    }
}
