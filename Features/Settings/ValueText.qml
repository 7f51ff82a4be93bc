import Kelvarin.Settings
import QtQuick
import Kelvarin.HUD

// A row's value: digits of equal width so numbers do not jitter.
Text {
    textFormat: Text.PlainText
    color: Theme.palette.neutral.step12
    font.pixelSize: 13
}
