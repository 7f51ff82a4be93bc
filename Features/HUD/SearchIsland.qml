import QtQuick
import QtQuick.Controls
import Kelvarin.HUD

// The search control: a magnifying glass that opens into a field on click or Ctrl+F.
Item {
    id: search
    objectName: "searchIsland"

    property string text
    property bool isOpen: false
    readonly property bool showsField: isOpen || text.length > 0
    readonly property HUDPalette palette: Theme.darkPalette
    readonly property alias field: field

    implicitWidth: showsField ? fieldRow.implicitWidth + 20 : 36
    implicitHeight: 30

    function open() {
        isOpen = true;
        field.forceActiveFocus();
    }

    // Escape clears and closes the field while it has the focus, through the window's dispatcher.
    KeyClaim {
        layer: KeyClaim.TextField
        keys: KeyClaim.Escape
        enabled: field.activeFocus
        onEscapePressed: {
            search.text = "";
            search.isOpen = false;
            field.focus = false;
        }
    }

    Shortcut {
        sequence: "Ctrl+F"
        enabled: search.visible
        onActivated: search.open()
    }

    IslandIcon {
        visible: !search.showsField
        symbol: "magnifyingglass"
        isHovered: iconArea.containsMouse
        MouseArea {
            id: iconArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: search.open()
        }
        ToolTipArea {
            hovered: iconArea.containsMouse
            text: qsTr("Search names and paths")
        }
    }

    Rectangle {
        visible: search.showsField
        anchors.fill: parent
        radius: height / 2
        color: search.palette.neutral.faded(12, 0.08)
        Row {
            id: fieldRow
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "magnifyingglass"
                size: 12
                color: search.palette.signal.step11
            }
            TextField {
                id: field
                objectName: "searchField"
                width: 210
                anchors.verticalCenter: parent.verticalCenter
                background: null
                font.pixelSize: 13
                color: search.palette.neutral.step12
                placeholderText: qsTr("Search names and paths")
                placeholderTextColor: search.palette.neutral.step11
                Accessible.name: qsTr("Search names and paths")
                text: search.text
                onTextEdited: search.text = text
                onActiveFocusChanged: if (!activeFocus && search.text.length === 0)
                    search.isOpen = false
            }
            // Its room stays while the field shows, and clearing leaves the field open with the
            // focus: the island keeps its width, so the controls beside it stay under the pointer.
            Item {
                width: 12
                height: 12
                anchors.verticalCenter: parent.verticalCenter
                Symbol {
                    visible: search.text.length > 0
                    anchors.fill: parent
                    name: "xmark.circle.fill"
                    size: 12
                    color: search.palette.neutral.step11
                    MouseArea {
                        objectName: "clearSearch"
                        anchors.fill: parent
                        onClicked: {
                            search.text = "";
                            search.open();
                        }
                    }
                    Accessible.name: qsTr("Clear search")
                }
            }
        }
    }
}
