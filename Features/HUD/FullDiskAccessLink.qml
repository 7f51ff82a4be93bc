import QtQuick
import Kelvarin.HUD

// "Grant Full Disk Access": Linux has no such permission pane, so the link explains in place why
// some folders stay unread, and reports the click to whoever shows it.
Item {
    id: root

    signal activated

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    Accessible.role: Accessible.Link
    Accessible.name: label.text
    Accessible.onPressAction: root.open()

    function open() {
        explanation.open();
        root.activated();
    }

    Row {
        id: row

        spacing: 2

        Text {
            id: label
            textFormat: Text.PlainText

            text: qsTr("Grant Full Disk Access")
            font: HUDType.system(HUDType.callout.pointSize, Font.Medium)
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
        onTapped: root.open()
    }

    AccessExplanation {
        id: explanation
    }
}
