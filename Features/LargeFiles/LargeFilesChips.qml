pragma ComponentBehavior: Bound

import Kelvarin.HUD
import Kelvarin.LargeFiles
import QtQuick

// The Large Files kind chips: "All" and one chip per kind, as alternatives. `chips` holds the
// keys of the chosen kinds; every click hands the new list to `chosen`.
Row {
    id: root

    property var chips: []

    signal chosen(var chips)

    objectName: "largeFilesChips"
    spacing: 6

    LargeFilesChip {
        objectName: "chip.all"
        title: qsTr("All")
        symbol: "square.grid.2x2.fill"
        color: Scheme.palette.neutral.step12
        isNeutral: true
        isOn: root.chips.length === 0
        onClicked: if (root.chips.length !== 0)
            root.chosen([])
    }

    Repeater {
        model: LargeFilesLook.chips()

        LargeFilesChip {
            required property var modelData

            objectName: "chip." + modelData.key
            title: modelData.title
            symbol: modelData.symbol
            color: modelData.category !== "" ? Scheme.palette[modelData.category] : Scheme.palette.neutral.step9
            isOn: root.chips.indexOf(modelData.key) >= 0
            onClicked: {
                const next = root.chips.filter(key => key !== modelData.key);
                if (!isOn)
                    next.push(modelData.key);
                root.chosen(next);
            }
        }
    }
}
