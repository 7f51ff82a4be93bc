import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Resources
import Kelvarin.Review

// One line of a finished run's report: what happened to one group's items.
Item {
    id: line

    property var row: ({})
    signal reviewAgain

    readonly property string outcome: line.row.outcome || "unknown"
    readonly property string status: ReviewResultLine.statusLine(outcome, line.row.reasonTitle || "")

    implicitHeight: content.implicitHeight + 20
    implicitWidth: 380
    Accessible.role: Accessible.StaticText
    Accessible.name: [line.row.title || "", line.row.engine || "", status, ReviewResultLine.symbolLabel(outcome)].filter(t => t !== "").join(", ")

    Row {
        id: content
        width: parent.width
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        ItemIcon {
            side: 32
            symbol: line.row.symbol || ""
            ownerName: line.row.ownerName || ""
            ecosystem: line.row.ecosystem || ""
            toolSymbol: line.row.toolSymbol || ""
            toolTint: line.row.toolTint || ""
            anchors.verticalCenter: parent.verticalCenter
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            width: content.width - 32 - trailing.width - 12 * 2 - 8
            // Beside the name: a Docker object's engine while the run held two engines'.
            Row {
                width: parent.width
                spacing: 6
                Text {
                    id: titleText
                    width: Math.min(implicitWidth, parent.width - (engineText.visible ? engineText.implicitWidth + 6 : 0))
                    text: line.row.title || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Scheme.palette.neutral.step12
                }
                Text {
                    id: engineText
                    objectName: "resultEngine"
                    visible: text !== ""
                    anchors.baseline: titleText.baseline
                    text: line.row.engine || ""
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: Scheme.palette.neutral.step11
                }
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                visible: line.status !== ""
                text: line.status
                elide: Text.ElideRight
                font.pixelSize: 11
                color: Scheme.palette.neutral.step11
            }
        }
        Row {
            id: trailing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            ReviewTextButton {
                visible: line.outcome === "changed"
                kind: "link"
                text: qsTr("Review again")
                anchors.verticalCenter: parent.verticalCenter
                onClicked: line.reviewAgain()
            }
            Text {
                textFormat: Text.PlainText
                visible: line.outcome !== "changed"
                text: ByteUnitsStore.format(line.row.bytes || 0)
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Scheme.palette.neutral.step12
                anchors.verticalCenter: parent.verticalCenter
            }
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: ReviewResultLine.symbol(line.outcome)
                size: 15
                color: Scheme.palette.ramp(ReviewResultLine.tone(line.outcome)).step11
                HoverHandler {
                    id: hover
                }
                ToolTip.visible: hover.hovered
                ToolTip.text: ReviewResultLine.symbolLabel(line.outcome)
            }
        }
    }
}
