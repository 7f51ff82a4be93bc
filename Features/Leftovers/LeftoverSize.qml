import QtQuick
import Kelvarin.HUD

// A size as the shelf writes it: bold figures, "Empty" quieter, "—" when it is unknown.
Text {
    textFormat: Text.PlainText
    property bool isEmpty: false

    color: isEmpty ? Scheme.palette.neutral.step9 : Scheme.palette.neutral.step12
    font.pixelSize: 14
    font.weight: isEmpty ? Font.DemiBold : Font.Bold
}
