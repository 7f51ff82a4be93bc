import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// A text link with a trailing chevron, in the accent colour.
Item {
    id: root

    property string title
    signal activated

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    Accessible.role: Accessible.Link
    Accessible.name: title
    Accessible.onPressAction: root.activated()

    Row {
        id: row

        spacing: 2

        Text {
            textFormat: Text.PlainText
            text: root.title
            font: HUDType.system(HUDType.callout.pointSize, Font.DemiBold)
            color: Scheme.palette.accent.step11
        }

        Symbol {
            name: "chevron.right"
            size: 9
            width: 10
            height: 10
            anchors.verticalCenter: parent.verticalCenter
            color: Scheme.palette.accent.step11
        }
    }

    TapHandler {
        onTapped: root.activated()
    }
}
