import Kelvarin.Review
import QtQuick
import Kelvarin.HUD

// A check box over a whole group: checked, clear or mixed (a dash). A click asks for all or none;
// the box shows whatever the store reads afterwards.
Rectangle {
    id: box

    property int checkState: Qt.Unchecked
    property string label: ""
    signal toggled(bool selected)

    implicitWidth: 16
    implicitHeight: 16
    radius: 4
    opacity: enabled ? 1 : 0.45
    color: checkState === Qt.Unchecked ? "transparent" : Scheme.palette.accent.step9
    border.width: checkState === Qt.Unchecked ? 1.5 : 0
    border.color: Scheme.palette.neutral.step8
    // Kept while it holds the focus: Qt refuses to turn it off on the active focus item.
    activeFocusOnTab: enabled || activeFocus

    Accessible.role: Accessible.CheckBox
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: checkState === Qt.Checked
    Accessible.onToggleAction: box.click()
    Accessible.onPressAction: box.click()

    function click() {
        if (enabled)
            toggled(checkState !== Qt.Checked);
    }

    Symbol {
        anchors.centerIn: parent
        visible: box.checkState === Qt.Checked
        name: "checkmark"
        size: 11
        color: Scheme.palette.accent.onSolid
    }
    Rectangle {
        anchors.centerIn: parent
        visible: box.checkState === Qt.PartiallyChecked
        width: 8
        height: 2
        radius: 1
        color: Scheme.palette.accent.onSolid
    }
    // The box keeps its click: the area takes the press, so a row or header around it that reacts
    // to taps of its own never sees it too.
    MouseArea {
        anchors.fill: parent
        onClicked: box.click()
    }
    Keys.onSpacePressed: box.click()
}
