pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Kelvarin.HUD

// A titled list of readouts: label, value (or "--", or "Locked") and a thin share bar.
// rows: [{ id, title, value (string or undefined), share, swatch (colour or undefined), isLocked }]
Column {
    id: root

    property string title
    property var rows: []
    property real listWidth: 300

    width: listWidth
    spacing: 12

    Text {
        textFormat: Text.PlainText
        text: root.title
        font: HUDType.label
        color: Scheme.palette.signal.faded(9, 0.6)
    }

    Repeater {
        model: root.rows

        Column {
            id: row

            required property var modelData
            readonly property bool hasSwatch: modelData.swatch !== undefined && modelData.swatch !== null
            readonly property bool hasValue: modelData.value !== undefined && modelData.value !== null

            objectName: "readout-" + modelData.id
            width: root.width
            spacing: 5
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.title + ", " + (modelData.isLocked ? qsTr("Locked") : row.hasValue ? modelData.value : qsTr("Not scanned yet"))

            RowLayout {
                width: parent.width
                spacing: 8

                Rectangle {
                    visible: row.hasSwatch
                    implicitWidth: 8
                    implicitHeight: 8
                    color: row.hasSwatch ? row.modelData.swatch : "transparent"
                }

                Text {
                    textFormat: Text.PlainText
                    text: row.modelData.title
                    font: HUDType.label
                    color: Scheme.palette.signal.faded(9, 0.85)
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    Layout.fillWidth: false
                    Layout.maximumWidth: root.width - valueText.implicitWidth - 24
                }

                Item {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 8
                }

                Text {
                    id: valueText
                    textFormat: Text.PlainText

                    objectName: "value"
                    text: row.modelData.isLocked ? qsTr("Locked") : row.hasValue ? row.modelData.value : "--"
                    font: row.modelData.isLocked ? HUDType.label : HUDType.mono(12)
                    color: row.modelData.isLocked ? Scheme.palette.warning.step9 : Scheme.palette.signal.step12
                }
            }

            Item {
                width: parent.width
                height: 2

                Rectangle {
                    anchors.fill: parent
                    color: Scheme.palette.signal.faded(9, 0.12)
                }

                Rectangle {
                    objectName: "fill"
                    width: parent.width * HUDGeometry.clampedShare(row.modelData.share)
                    height: parent.height
                    color: row.hasSwatch ? row.modelData.swatch : Scheme.palette.signal.step9
                }
            }
        }
    }
}
