import QtQuick
import Kelvarin.HUD

// An item's icon from the desktop's theme, or a plain rounded placeholder while it loads and when
// the theme has none; dimmed when the size is unknown or nothing.
Item {
    id: root

    property string source
    property real side: 24
    property bool isDimmed: false

    implicitWidth: side
    implicitHeight: side
    opacity: isDimmed ? 0.55 : 1
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        visible: !icon.hasIcon
        radius: root.side * 0.2
        color: Scheme.palette.neutral.step3
    }

    FileIcon {
        id: icon

        anchors.fill: parent
        source: root.source
    }
}
