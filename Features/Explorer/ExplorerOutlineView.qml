pragma ComponentBehavior: Bound

import Kelvarin.Explorer
import Kelvarin.HUD
import QtQuick
import QtQuick.Controls

// The outline: a column header over the lines. Arrows move the focus and open or close folders,
// Return (through the window's dispatcher) checks the focused line, Space previews it; the focused line is scrolled into view when
// the focus moves.
FocusScope {
    id: outline

    required property ExplorerModel model
    // Rows show their files' own icons only when the outline may read the disk.
    property bool readsDisk: false
    property int iconGeneration: 0

    // Space and "Quick Look": the section previews the focused item when it may.
    signal previewRequested

    objectName: "explorerOutline"

    Keys.onPressed: event => {
        const directions = {
            [Qt.Key_Up]: "up",
            [Qt.Key_Down]: "down",
            [Qt.Key_Left]: "left",
            [Qt.Key_Right]: "right"
        };
        if (directions[event.key] !== undefined) {
            outline.model.moveFocusText(directions[event.key]);
            event.accepted = true;
        } else if (event.key === Qt.Key_Space) {
            outline.previewRequested();
            event.accepted = true;
        }
    }

    // Return checks or unchecks the focused line while the outline holds the keyboard focus; the
    // window's dispatcher owns Return.
    KeyClaim {
        objectName: "outlineReturn"
        layer: KeyClaim.SectionOverlay
        keys: KeyClaim.Return
        enabled: outline.activeFocus
        onReturnPressed: outline.model.toggleFocused()
    }

    Row {
        id: header

        x: 12
        width: parent.width - 24
        height: 24
        spacing: 8

        Text {
            width: parent.width - 72 - 40 - 72 - 84 - 136 - 5 * 8
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Name")
            color: Scheme.palette.neutral.step9
            font.pixelSize: 11
        }
        Text {
            width: 72 + 8 + 40
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            text: qsTr("Share")
            color: Scheme.palette.neutral.step9
            font.pixelSize: 11
        }
        Text {
            width: 72
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            text: qsTr("Files")
            color: Scheme.palette.neutral.step9
            font.pixelSize: 11
        }
        Text {
            width: 84
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            text: qsTr("Size")
            color: Scheme.palette.neutral.step9
            font.pixelSize: 11
        }
        Text {
            width: 136
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Status")
            color: Scheme.palette.neutral.step9
            font.pixelSize: 11
        }
    }

    ListView {
        id: list

        objectName: "explorerLines"
        anchors.fill: parent
        anchors.topMargin: header.height
        clip: true
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        model: outline.model.lines
        ScrollBar.vertical: ScrollBar {
        }

        delegate: ExplorerRowView {
            width: ListView.view.width
            isFocused: index === outline.model.focusIndex
            readsDisk: outline.readsDisk
            iconGeneration: outline.iconGeneration
            onFocusRequested: {
                outline.forceActiveFocus();
                outline.model.focusRow(index);
            }
            onToggleExpanded: outline.model.setRowExpanded(index, !isExpanded)
            onCheckRequested: checked => outline.model.setRowChecked(index, checked)
            onMenuRequested: (x, y) => {
                outline.model.focusRow(index);
                menu.popup();
            }
        }
    }

    // The focused line comes into view when the focus moves, never on first appearance.
    Connections {
        target: outline.model

        function onFocusChanged() {
            if (outline.model.focusIndex >= 0)
                list.positionViewAtIndex(outline.model.focusIndex, ListView.Contain);
        }
    }

    Menu {
        id: menu

        MenuItem {
            objectName: "quickLook"
            text: qsTr("Quick Look")
            onTriggered: outline.previewRequested()
        }

        MenuItem {
            objectName: "showInFolder"
            text: qsTr("Show in Finder")
            onTriggered: outline.model.revealRow(outline.model.focusIndex)
        }
    }
}
