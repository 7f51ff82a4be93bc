import QtQuick
import Kelvarin.HUD

// The close button of a card: a small cross on a neutral circle.
RoundSymbolButton {
    implicitWidth: 22
    implicitHeight: 22
    symbol: "xmark"
    symbolSize: 9
    symbolColor: Scheme.palette.neutral.step11
    help: qsTr("Close")
}
