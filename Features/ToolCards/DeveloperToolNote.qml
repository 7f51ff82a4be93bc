import QtQuick
import Kelvarin.HUD

// A short note under a tool card's header, such as the space a tool shares with another file; it
// wraps to as many lines as it needs.
Row {
    id: note

    required property string text
    property string symbol: "info.circle"

    objectName: "developerToolNote"
    spacing: 6

    Symbol {
        name: note.symbol
        size: 12
        width: 14
        height: 14
        color: Scheme.palette.neutral.step11
    }

    Text {
        width: note.width - 20
        text: note.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Scheme.palette.neutral.step11
        font: HUDType.system(12)
    }
}
