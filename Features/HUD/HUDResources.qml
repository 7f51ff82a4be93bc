pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Kelvarin.HUD

// The volume's used, free and purgeable space, each a label, a size and a bar of 30 segments;
// "--" and empty bars while the capacity is unknown.
Column {
    id: root

    // {name, total, free, purgeable, reserved}, or null while unknown.
    property var capacity: null

    objectName: "hudResources"
    width: 300
    spacing: 14

    HUDResourcesModel {
        id: figures

        capacity: root.capacity
    }

    Repeater {
        model: figures.rows

        Column {
            id: readout

            required property var modelData

            objectName: "resource-" + modelData.id
            width: root.width
            spacing: 6
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.label + ", " + modelData.value

            RowLayout {
                width: parent.width

                Text {
                    textFormat: Text.PlainText
                    text: readout.modelData.label
                    font: HUDType.label
                    color: Scheme.palette.signal.faded(9, 0.75)
                }

                Item {
                    Layout.fillWidth: true
                }

                Text {
                    textFormat: Text.PlainText
                    objectName: "value"
                    text: readout.modelData.value
                    font: HUDType.mono(12)
                    color: Scheme.palette.signal.step12
                }
            }

            SegmentBar {
                objectName: "bar"
                width: parent.width
                fraction: readout.modelData.fraction
                count: 30
                color: readout.modelData.id === "used" ? Scheme.palette.signal.step12 : Scheme.palette.signal.step9
                segmentHeight: 6
            }
        }
    }
}
