import Kelvarin.Review
import QtQuick
import Kelvarin.HUD

// The safety symbol: a ticked circle for items safe to clean, an exclaimed one for the rest, in
// the neutral ink unless coloured.
Symbol {
    id: root

    property bool isSafe: true
    property bool isColored: false
    property real pointSize: 10

    name: isSafe ? "checkmark.circle" : "exclamationmark.circle"
    size: pointSize
    width: pointSize + 2
    height: pointSize + 2
    color: !isColored ? Scheme.palette.neutral.step12
                      : isSafe ? Scheme.palette.success.step11 : Scheme.palette.warning.step11
    Accessible.role: Accessible.Graphic
    Accessible.name: isSafe ? qsTr("Safe to clean") : qsTr("Check first")
}
