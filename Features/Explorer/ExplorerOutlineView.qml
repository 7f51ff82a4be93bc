pragma ComponentBehavior: Bound

import Kelvarin.Explorer
import Kelvarin.HUD
import QtQuick
import QtQuick.Controls

// The outline: a column header over the lines. Arrows move the focus and open or close folders,
// Return (through the window's dispatcher) checks the focused line, Space previews it; the focused
// line is scrolled into view when the focus moves.
FocusScope {
    id: outline

    required property ExplorerModel model
    // Rows show their files' own icons only when the outline may read the disk.
    property bool readsDisk: false
    property int iconGeneration: 0
    // Read once per change: the model finds the focused line by a walk over the lines, which
    // every row asking for it would repeat.
    readonly property int focusIndex: model.focusIndex
    readonly property HUDPalette colors: Scheme.palette

    // Space and "Quick Look": the section previews the focused item when it may.
    signal previewRequested

    objectName: "explorerOutline"

    // Shows the line by the smallest scroll. A far line is reached by moving the content, as the
    // scroll bar does: the list then lets go of the rows it shows before it fills the view, and
    // fills it with those rows again; asked to show a far index, it would make new rows first.
    function bringIntoView(index: int) {
        if (list.itemAtIndex(index) === null && list.count > 0) {
            const rowHeight = list.contentHeight / list.count;
            const top = list.originY + index * rowHeight;
            const below = top > list.contentY;
            list.contentY = Math.max(list.originY, Math.min(below ? top + rowHeight - list.height : top, list.originY + list.contentHeight - list.height));
        }
        list.positionViewAtIndex(index, ListView.Contain);
    }

    // Puts the line `offset` below the top of the view, as near as the list's ends allow.
    function placeAtTop(index: int, offset: real) {
        if (list.itemAtIndex(index) === null && list.count > 0)
            list.contentY = list.originY + index * list.contentHeight / list.count;
        list.positionViewAtIndex(index, ListView.Beginning);
        const item = list.itemAtIndex(index);
        if (item !== null)
            list.contentY = Math.max(list.originY, Math.min(item.y + offset, list.originY + list.contentHeight - list.height));
    }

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
            textFormat: Text.PlainText
            width: parent.width - 72 - 40 - 72 - 84 - 136 - 5 * 8
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Name")
            color: Scheme.palette.neutral.step9
            font.pixelSize: 11
        }
        Text {
            textFormat: Text.PlainText
            width: 72 + 8 + 40
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            text: qsTr("Share")
            color: Scheme.palette.neutral.step9
            font.pixelSize: 11
        }
        Text {
            textFormat: Text.PlainText
            width: 72
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            text: qsTr("Files")
            color: Scheme.palette.neutral.step9
            font.pixelSize: 11
        }
        Text {
            textFormat: Text.PlainText
            width: 84
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            text: qsTr("Size")
            color: Scheme.palette.neutral.step9
            font.pixelSize: 11
        }
        Text {
            textFormat: Text.PlainText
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
        // Rows that arrive are made at once as far as the cache buffer reaches, the buffer's
        // rows in the same frame as the shown ones; the buffer's rows are otherwise made in idle
        // time. So while lines arrive the list keeps no buffer (its buffer rows become spares for
        // the shown ones), and takes it back once they hold still.
        cacheBuffer: linesStill.running ? 0 : 320
        boundsBehavior: Flickable.StopAtBounds
        model: outline.model.lines
        ScrollBar.vertical: ScrollBar {
        }

        delegate: ExplorerRowView {
            width: ListView.view.width
            isFocused: index === outline.focusIndex
            colors: outline.colors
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

    // A folder's rows land in one frame, and rows made then cost most of it (reusing one costs a
    // fifth as much): while the list shows less than a page, a page of rows is made in the idle
    // time after its first frame, over copies of a line, and kept as spares (the list keeps the
    // rows it lets go until it is resized). Nothing is drawn meanwhile: the copies go in the same
    // step. A few rows a step, so no frame waits for a page; true while more are wanted.
    function makeSpareRows(): bool {
        const page = Math.ceil(list.height / 34) + 1;
        if (list.count === 0 || list.count >= page || spares.made >= page)
            return false;
        spares.made = Math.min(page, Math.max(spares.made, list.count) + 6);
        linesStill.restart();
        outline.model.lines.addSpareLines(spares.made);
        list.forceLayout();
        outline.model.lines.removeSpareLines();
        list.forceLayout();
        return spares.made < page;
    }

    Timer {
        id: spares

        // The rows the spares and the shown ones make up.
        property int made: 0

        interval: 100
        running: true
        onTriggered: {
            if (outline.makeSpareRows()) {
                interval = 0;
                restart();
            }
        }
    }

    Timer {
        id: linesStill

        interval: 250
    }

    Connections {
        target: outline.model.lines

        // How far into the line at the top of the view it was scrolled, while the lines move.
        property real keptOffset: 0

        function onRowsAboutToBeInserted() {
            linesStill.restart();
        }

        // A change of order moves the lines: the line at the top of the view stays there.
        function onLayoutAboutToBeChanged() {
            const top = list.indexAt(0, list.contentY);
            const item = top >= 0 ? list.itemAtIndex(top) : null;
            keptOffset = item !== null ? list.contentY - item.y : 0;
            outline.model.lines.keepInPlace(item !== null ? top : -1);
        }

        function onLayoutChanged() {
            const row = outline.model.lines.keptRow();
            outline.model.lines.keepInPlace(-1);
            if (row >= 0)
                outline.placeAtTop(row, keptOffset);
        }
    }

    // The focused line comes into view when the focus moves, never on first appearance.
    Connections {
        target: outline.model

        // The model's focus index follows its focus before this handler runs.
        function onFocusChanged() {
            if (outline.focusIndex >= 0)
                outline.bringIntoView(outline.focusIndex);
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
            onTriggered: outline.model.revealRow(outline.focusIndex)
        }
    }
}
