import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// The single largest consumer; clicking asks for the card of the overall largest items.
Item {
    id: root

    required property BreakdownPresenter presenter

    visible: presenter.hasLargest
    implicitWidth: Math.min(220, column.implicitWidth)
    implicitHeight: column.implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Largest") + ", " + presenter.largestTitle
    Accessible.description: qsTr("Lists the largest apps, folders and data")

    Column {
        id: column

        width: Math.min(220, implicitWidth)

        Text {
            textFormat: Text.PlainText
            text: qsTr("Largest")
            font: HUDType.callout
            color: Scheme.palette.neutral.step11
        }

        Row {
            spacing: 4

            Text {
                textFormat: Text.PlainText
                objectName: "largestTitle"
                width: Math.min(implicitWidth, 200)
                text: root.presenter.largestTitle
                elide: Text.ElideMiddle
                font: HUDType.system(20, Font.DemiBold)
                color: Scheme.palette.neutral.step12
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
    }

    HoverHandler {
        id: hover
    }

    TapHandler {
        onTapped: root.presenter.selectLargest()
    }

    ToolTipArea {
        text: qsTr("Show the largest apps, folders and data")
        hovered: hover.hovered
    }
}
