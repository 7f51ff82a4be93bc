import Kelvarin.HUD
import Kelvarin.LargeFiles
import QtQuick

// "By kind": the first six chips as placeholder rows; the gates never show counts or sizes.
HUDReadoutList {
    id: root

    property bool isLocked: false

    title: qsTr("By kind")
    listWidth: 250
    rows: LargeFilesLook.chips().slice(0, 6).map(chip => ({
                    "id": chip.key,
                    "title": chip.title,
                    "value": null,
                    "share": 0,
                    "swatch": null,
                    "isLocked": root.isLocked
                }))
}
