import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// One System Data part in the list: its disc, title and explanation, and its value.
Item {
    id: root

    property var part: ({})

    signal grantAccess

    implicitHeight: Math.max(content.implicitHeight, 28) + 8
    Accessible.role: Accessible.StaticText
    Accessible.name: part.summary ?? ""

    Row {
        id: content

        y: 4
        spacing: 12
        width: parent.width - value.width - 12

        SystemDataDisc {
            kind: root.part.kind ?? ""
            symbol: root.part.symbol ?? ""
            side: 28
        }

        Column {
            width: parent.width - 40
            spacing: 2

            Text {
                textFormat: Text.PlainText
                text: root.part.title ?? ""
                font: HUDType.system(13, Font.Medium)
                color: Scheme.palette.neutral.step12
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: root.part.explanation ?? ""
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                font: HUDType.system(11)
                color: Scheme.palette.neutral.step11
            }
            FullDiskAccessLink {
                visible: root.part.needsPermission === true
                onActivated: root.grantAccess()
            }
        }
    }

    Text {
        id: value
        textFormat: Text.PlainText

        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: root.part.value ?? ""
        font: HUDType.system(13)
        color: Scheme.palette.neutral.step12
    }
}
