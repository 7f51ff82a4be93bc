import Kelvarin.Overview
import QtQuick
import Qt5Compat.GraphicalEffects
import Kelvarin.HUD

// "System Data": the estimate's total. A click turns its lens on or off; while it is on, a link
// shows the parts as a list.
Column {
    id: root

    property var view: ({})
    readonly property bool isShown: view.isShown === true
    // False while a System Data card is open: Escape closes the card first.
    readonly property bool escapes: view.escapes === true

    signal toggle
    signal showList

    objectName: "systemDataFact"
    spacing: 4
    layer.enabled: true
    layer.effect: DropShadow {
        color: Scheme.palette.neutral.step1
        radius: 8
        samples: 17
        transparentBorder: true
    }

    Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("System Data") + ", " + total.text
        Accessible.description: qsTr("Shows where System Data is in the city")
        Accessible.checkable: true
        Accessible.checked: root.isShown
        Accessible.onPressAction: root.toggle()

        Rectangle {
            anchors.fill: parent
            anchors.margins: -8
            radius: 12
            color: Scheme.palette.category("system")
            opacity: root.isShown ? 0.2 : 0
        }

        Column {
            id: label

            spacing: 2

            Row {
                spacing: 5

                Rectangle {
                    width: 8
                    height: 8
                    radius: 4
                    anchors.verticalCenter: parent.verticalCenter
                    color: Scheme.palette.category("system")
                }

                Text {
                    textFormat: Text.PlainText
                    text: qsTr("System Data")
                    font: HUDType.callout
                    color: root.isShown ? Scheme.palette.neutral.step12 : Scheme.palette.neutral.step11
                }
            }

            Text {
                id: total
                textFormat: Text.PlainText

                objectName: "value"
                text: root.view.value ?? ""
                font: HUDType.system(22, Font.DemiBold)
                color: Scheme.palette.neutral.step12
            }
        }

        HoverHandler {
            id: hover
        }
        TapHandler {
            onTapped: root.toggle()
        }
        ToolTipArea {
            text: qsTr("What macOS calls System Data, split into the parts we can name.")
            hovered: hover.hovered
        }
    }

    CardLink {
        objectName: "showAsList"
        visible: root.isShown
        title: qsTr("Show as list")
        onActivated: root.showList()
    }

    // While its lens is on and no card is open over it, Escape turns it off.
    KeyClaim {
        layer: KeyClaim.SectionOverlay
        keys: KeyClaim.Escape
        enabled: root.visible && root.isShown && root.escapes
        onEscapePressed: root.toggle()
    }
}
