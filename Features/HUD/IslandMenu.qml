import QtQuick
import QtQuick.Controls
import Kelvarin.HUD

// A pull-down menu shown as an island icon: drawn active with `isActive`; `value` is its tooltip
// and accessibility value, `label` its accessibility label. Its items (IslandMenuItem, headings,
// dividers) are its children; choosing an item closes it. A disabled menu cannot be opened. The
// open menu follows the window's scheme, as the toolbar does.
AbstractButton {
    id: control

    property string symbol
    property string label
    property string value
    property bool isActive: false
    default property alias content: items.data
    readonly property alias isOpen: popup.visible

    objectName: "islandMenu"
    implicitWidth: icon.implicitWidth
    implicitHeight: icon.implicitHeight
    hoverEnabled: true
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: label
    Accessible.description: value
    onClicked: popup.open()
    // A menu that is disabled while open, as when a scan starts, closes: nothing in it may be chosen.
    onEnabledChanged: if (!enabled)
        popup.close()

    contentItem: IslandIcon {
        id: icon

        symbol: control.symbol
        isActive: control.isActive
        isHovered: control.hovered
        enabled: control.enabled
    }
    background: null

    ToolTip.visible: hovered && !popup.visible && value !== ""
    ToolTip.delay: Theme.toolTipDelay
    ToolTip.text: value

    // Items report a choice through this, so the menu closes after any of them.
    function close() {
        popup.close();
    }

    Popup {
        id: popup

        objectName: "islandMenuPopup"
        y: control.height + 6
        padding: 6

        background: Rectangle {
            radius: 10
            color: Scheme.palette.neutral.step3
            border.width: 1
            border.color: Scheme.palette.neutral.step6
        }

        contentItem: Column {
            id: items

            spacing: 0
        }
    }
}
