import Kelvarin.Review
import QtQuick
import QtQuick.Controls
import Kelvarin.HUD

// A one-glyph sign for "Safe to clean" or "Check first", placed by other screens as a label's icon;
// `size` follows the text beside it.
Symbol {
    id: sign

    property bool isSafe: true
    property bool isColored: true
    readonly property string title: isSafe ? qsTr("Safe to clean") : qsTr("Check first")

    name: isSafe ? "checkmark.circle" : "exclamationmark.circle"
    size: 13
    color: !isColored ? Scheme.palette.neutral.step12 : isSafe ? Scheme.palette.success.step11 : Scheme.palette.warning.step11
    Accessible.role: Accessible.Graphic
    Accessible.name: title
    HoverHandler {
        id: hover
    }
    ToolTip.visible: hover.hovered
    ToolTip.text: title
}
