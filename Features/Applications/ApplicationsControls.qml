import QtQuick
import QtQuick.Controls
import Kelvarin.Applications
import Kelvarin.HUD

// The search capsule and the sort menu above the list. Ctrl+F focuses the field; Escape clears it.
Item {
    id: controls

    required property ApplicationsModel model
    readonly property alias field: field

    implicitHeight: 46

    Shortcut {
        sequence: "Ctrl+F"
        onActivated: field.forceActiveFocus()
    }
    KeyClaim {
        layer: KeyClaim.TextField
        keys: KeyClaim.Escape
        enabled: field.activeFocus
        onEscapePressed: controls.model.search = ""
    }

    Rectangle {
        id: capsule
        anchors.left: parent.left
        anchors.right: sort.left
        anchors.leftMargin: 10
        anchors.rightMargin: 8
        anchors.top: parent.top
        anchors.topMargin: 10
        height: 30
        radius: 15
        color: Scheme.palette.neutral.step3
        Symbol {
            id: glass
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            name: "magnifyingglass"
            size: 13
            color: Scheme.palette.neutral.step9
        }
        TextField {
            id: field
            objectName: "applicationsSearch"
            anchors.left: glass.right
            anchors.right: clear.left
            anchors.verticalCenter: parent.verticalCenter
            placeholderText: qsTr("Search apps")
            placeholderTextColor: Scheme.palette.neutral.step9
            color: Scheme.palette.neutral.step12
            background: null
            text: controls.model.search
            onTextEdited: controls.model.search = text
        }
        RoundSymbolButton {
            id: clear
            objectName: "clearSearch"
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            visible: controls.model.search !== ""
            width: visible ? implicitWidth : 0
            symbol: "xmark.circle.fill"
            symbolSize: 13
            symbolColor: Scheme.palette.neutral.step9
            help: qsTr("Clear Search")
            onActivated: controls.model.search = ""
        }
    }

    component SortChoice: MenuItem {
        id: choice
        required property int order
        required property ApplicationsModel sortModel
        objectName: "sortChoice_" + order
        checkable: true
        checked: choice.sortModel.sort === choice.order
        // Choosing the current order again leaves it checked and changes nothing.
        onTriggered: {
            choice.sortModel.sort = choice.order;
            choice.checked = Qt.binding(() => choice.sortModel.sort === choice.order);
        }
    }

    // The sort menu: a capsule with the arrow and the current order's short text; its items pick the
    // order under the heading "Sort", the current one checked.
    Rectangle {
        id: sort
        objectName: "sortMenuButton"
        readonly property var shortTexts: [qsTr("Size"), qsTr("Name"), qsTr("Last opened")]
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: capsule.verticalCenter
        width: sortRow.implicitWidth + 24
        height: 30
        radius: 15
        color: Scheme.palette.neutral.step3
        Accessible.role: Accessible.ButtonMenu
        Accessible.name: qsTr("Sort the list")
        Accessible.description: sortLabel.text
        Accessible.onPressAction: menu.popup(sort, 0, sort.height + 4)

        Row {
            id: sortRow
            anchors.centerIn: parent
            spacing: 5
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "arrow.down"
                size: 11
                color: Scheme.palette.neutral.step12
            }
            Text {
                id: sortLabel
                objectName: "sortLabel"
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: sort.shortTexts[controls.model.sort] ?? ""
                font.pixelSize: 14
                font.weight: Font.Medium
                color: Scheme.palette.neutral.step12
            }
        }
        HoverHandler {
            id: sortHover
        }
        TapHandler {
            onTapped: menu.popup(sort, 0, sort.height + 4)
        }
        ToolTipArea {
            text: qsTr("Sort the list")
            hovered: sortHover.hovered && !menu.visible
        }

        Menu {
            id: menu
            objectName: "sortMenu"
            width: 280
            MenuItem {
                objectName: "sortHeading"
                text: qsTr("Sort")
                enabled: false
            }
            SortChoice {
                order: 0
                sortModel: controls.model
                text: qsTr("Size, largest first")
            }
            SortChoice {
                order: 1
                sortModel: controls.model
                text: qsTr("Name, A to Z")
            }
            SortChoice {
                order: 2
                sortModel: controls.model
                text: qsTr("Last opened, most recent first")
            }
        }
    }
}
