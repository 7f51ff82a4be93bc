import Kelvarin.HUD
import QtQuick
import QtQuick.Controls

// One fact of the Explorer's header: its symbol and title over its value. A fact with something
// to open is pressed like a button without its chrome.
AbstractButton {
    id: fact

    property string title
    property string value
    property string symbol
    property string help

    hoverEnabled: true
    padding: 0
    background: null
    Accessible.role: Accessible.StaticText
    Accessible.name: title + " " + value

    contentItem: Column {
        spacing: 2

        Row {
            spacing: 4

            Symbol {
                visible: fact.symbol !== ""
                anchors.verticalCenter: parent.verticalCenter
                name: fact.symbol
                size: 9
                color: Scheme.palette.neutral.step9
            }

            Text {
                textFormat: Text.PlainText
                text: fact.title
                color: Scheme.palette.neutral.step9
                font: HUDType.system(11)
            }
        }

        Text {
            textFormat: Text.PlainText
            text: fact.value
            color: Scheme.palette.neutral.step12
            font: HUDType.system(15, Font.DemiBold)
        }
    }

    ToolTip.visible: help !== "" && hovered
    ToolTip.delay: Theme.toolTipDelay
    ToolTip.text: help
}
