import QtQuick
import QtQuick.Controls
import Kelvarin.HUD

// A tooltip shown while `hovered`, after the desktop's usual delay.
Item {
    id: root

    property string text
    property bool hovered: false

    anchors.fill: parent

    ToolTip.text: text
    ToolTip.visible: hovered && text !== ""
    ToolTip.delay: Theme.toolTipDelay
}
