import QtQuick
import Kelvarin.HUD

// The Cleanup section's two pages, System Cleanup and the Trash, bound to the navigator's page
// both ways: the navigator's page shows as chosen, and choosing one writes it.
IslandChoice {
    id: root

    required property var navigator

    objectName: "cleanupPageChoice"
    Accessible.name: qsTr("Cleanup page")
    options: [{
            "value": "system",
            "symbol": "sparkles",
            "title": qsTr("System Cleanup")
        }, {
            "value": "trash",
            "symbol": "trash",
            "title": qsTr("Trash")
        }]
    value: navigator ? navigator.cleanupPage : ""
    onChosen: page => {
        if (root.navigator)
            root.navigator.cleanupPage = page;
    }
}
