import QtQuick
import Kelvarin.HUD

// "Show in Finder": the owner reveals the exact paths it holds through the reveal service.
RoundSymbolButton {
    objectName: "showInFinder"
    symbol: "folder"
    symbolSize: 15
    help: qsTr("Show in Finder")
}
