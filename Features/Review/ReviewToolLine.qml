import Kelvarin.Review
import QtQuick
import Kelvarin.HUD

// The command an outside tool runs for a one-way group, and whether that tool was found. Shown, it
// asks the shared tool checks once for its line; the answer arrives on its own.
Rectangle {
    id: line

    property string command: ""
    property string ruleID: ""
    property string folder: ""
    property var object: ({})
    readonly property var state: ToolChecks.revision >= 0 ? ToolChecks.stateOf(ruleID, folder, object) : undefined

    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: Scheme.palette.danger.faded(3, 0.5)
    Accessible.role: Accessible.StaticText
    Accessible.name: command + ". " + statusText.text

    Component.onCompleted: ToolChecks.check(ruleID, folder, object)

    Column {
        id: column
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 4
        Accessible.ignored: true
        Row {
            spacing: 6
            Symbol {
                name: "terminal"
                size: 13
                color: Scheme.palette.neutral.step12
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                width: column.width - 19
                text: line.command
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 12
                font.weight: Font.Medium
                color: Scheme.palette.neutral.step12
            }
        }
        Text {
            id: statusText
            objectName: "toolStatus"
            width: column.width
            text: line.state.statusText || ""
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            font.pixelSize: 11
            color: line.state.state === "unavailable" ? Scheme.palette.warning.step11 : Scheme.palette.neutral.step11
        }
    }
}
