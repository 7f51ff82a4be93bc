import QtQuick
import Kelvarin.HUD

// A symbol on a filled circle: the empty Trash and the confirmation.
Rectangle {
    id: badge
    property alias symbol: glyph.name
    property alias tint: glyph.color
    property alias fill: badge.color
    property real side: 60
    implicitWidth: side
    implicitHeight: side
    radius: side / 2
    Accessible.ignored: true

    Symbol {
        id: glyph
        anchors.centerIn: parent
        size: badge.side * 0.4
    }
}
