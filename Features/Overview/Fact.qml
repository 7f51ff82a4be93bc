import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// One labelled figure: an optional symbol and the title over the value.
Column {
    id: root

    property string title
    property string value
    property string symbol

    spacing: 2
    Accessible.role: Accessible.StaticText
    Accessible.name: title + ", " + value

    Row {
        spacing: 4

        Symbol {
            visible: root.symbol !== ""
            name: root.symbol || "lock.fill"
            size: 10
            width: 12
            height: 12
            anchors.verticalCenter: parent.verticalCenter
            color: Scheme.palette.neutral.step11
        }

        Text {
            textFormat: Text.PlainText
            text: root.title
            font: HUDType.callout
            color: Scheme.palette.neutral.step11
        }
    }

    Text {
        textFormat: Text.PlainText
        objectName: "value"
        text: root.value
        font: HUDType.system(20, Font.DemiBold)
        color: Scheme.palette.neutral.step12
    }
}
