import QtQuick
import QtQuick.Controls
import Kelvarin.HUD

// The search capsule and the sort menu above the list. Ctrl+F focuses the field; Escape clears it.
Item {
    id: controls

    required property var model
    readonly property alias field: field

    implicitHeight: 52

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
        anchors.margins: 10
        anchors.verticalCenter: parent.verticalCenter
        height: 32
        radius: 16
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

    RoundSymbolButton {
        id: sort
        objectName: "sortMenuButton"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        symbol: "arrow.down"
        help: qsTr("Sort the list")
        onActivated: menu.popup()
        Menu {
            id: menu
            MenuItem {
                text: qsTr("Size")
                checkable: true
                checked: controls.model.sort === 0
                onTriggered: controls.model.sort = 0
            }
            MenuItem {
                text: qsTr("Name")
                checkable: true
                checked: controls.model.sort === 1
                onTriggered: controls.model.sort = 1
            }
            MenuItem {
                text: qsTr("Last Opened")
                checkable: true
                checked: controls.model.sort === 2
                onTriggered: controls.model.sort = 2
            }
        }
    }
}
