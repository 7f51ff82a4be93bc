pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Kelvarin.HUD
import "AppColors.js" as AppColors

// After a clean: a ring of how much went to the Trash, what stayed and why, and the way to Recovery.
Row {
    id: outcome

    // {movedText, removedText, fraction, staysText, rows: [{color, title, symbol, reason, sizeText}]}
    property var values: ({})

    signal openRecovery

    spacing: 24

    Item {
        objectName: "outcomeRing"
        width: 150
        height: 150
        anchors.verticalCenter: parent.verticalCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: (outcome.values.movedText ?? "") + " " + qsTr("in the Trash")
        Accessible.description: qsTr("The space returns when the Trash is emptied.")

        Shape {
            anchors.fill: parent
            layer.enabled: true
            layer.samples: 4
            ShapePath {
                strokeColor: Scheme.palette.neutral.step3
                strokeWidth: 12
                fillColor: "transparent"
                capStyle: ShapePath.FlatCap
                PathAngleArc {
                    centerX: 75
                    centerY: 75
                    radiusX: 69
                    radiusY: 69
                    startAngle: 0
                    sweepAngle: 360
                }
            }
            ShapePath {
                strokeColor: (outcome.values.fraction ?? 0) > 0 ? Scheme.palette.success.step9 : "transparent"
                strokeWidth: 12
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                PathAngleArc {
                    centerX: 75
                    centerY: 75
                    radiusX: 69
                    radiusY: 69
                    startAngle: -90
                    sweepAngle: 360 * (outcome.values.fraction ?? 0)
                }
            }
        }
        Column {
            anchors.centerIn: parent
            spacing: 2
            Symbol {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "checkmark"
                size: 14
                color: Scheme.palette.success.step11
            }
            Text {
                objectName: "movedText"
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                // Inside the ring's stroke: a long figure is drawn smaller rather than over it.
                width: 116
                horizontalAlignment: Text.AlignHCenter
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 12
                text: outcome.values.movedText ?? ""
                font.pixelSize: 22
                font.bold: true
                color: Scheme.palette.neutral.step12
            }
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("in the Trash")
                font.pixelSize: 11
                color: Scheme.palette.neutral.step9
            }
        }
    }

    Column {
        anchors.verticalCenter: parent.verticalCenter
        width: outcome.width - 150 - 24
        spacing: 4

        // What a tool removed is not in the Trash: a line of its own above what stays.
        Text {
            textFormat: Text.PlainText
            objectName: "removedLine"
            visible: text !== ""
            text: outcome.values.removedText ?? ""
            font.pixelSize: 12
            color: Scheme.palette.neutral.step9
        }
        Row {
            spacing: 6
            bottomPadding: 4
            Text {
                textFormat: Text.PlainText
                text: outcome.values.staysText ?? ""
                font.pixelSize: 20
                font.bold: true
                color: Scheme.palette.neutral.step11
            }
            Text {
                textFormat: Text.PlainText
                anchors.baseline: parent.children[0].baseline
                text: qsTr("stays")
                font.pixelSize: 12
                color: Scheme.palette.neutral.step9
            }
        }
        Repeater {
            model: outcome.values.rows ?? []
            Item {
                id: remainingRow
                required property var modelData
                objectName: "remainingRow"
                width: parent.width
                height: 28
                Accessible.role: Accessible.StaticText
                Accessible.name: modelData.title + ", " + modelData.reason
                Accessible.description: modelData.reason

                // The title keeps its width while it is short and the reason elides, at least 8 pt
                // apart, so neither is ever drawn over the other; the whole reason is the row's tooltip.
                RowLayout {
                    anchors.fill: parent
                    spacing: 10
                    Rectangle {
                        Layout.alignment: Qt.AlignVCenter
                        implicitWidth: 9
                        implicitHeight: 9
                        radius: 3
                        color: AppColors.of(Scheme.palette, remainingRow.modelData.color)
                    }
                    Text {
                        objectName: "remainingTitle"
                        textFormat: Text.PlainText
                        Layout.alignment: Qt.AlignVCenter
                        Layout.fillWidth: true
                        // Whole pixels: the layout rounds, and a text a fraction too narrow elides.
                        Layout.preferredWidth: Math.ceil(implicitWidth)
                        Layout.maximumWidth: Layout.preferredWidth
                        Layout.minimumWidth: Math.min(Layout.preferredWidth, remainingRow.width / 3)
                        text: remainingRow.modelData.title
                        elide: Text.ElideRight
                        font.pixelSize: 13
                        color: Scheme.palette.neutral.step12
                    }
                    Item {
                        Layout.fillWidth: true
                        Layout.minimumWidth: 8
                    }
                    Symbol {
                        Layout.alignment: Qt.AlignVCenter
                        name: remainingRow.modelData.symbol
                        size: 10
                        color: Scheme.palette.neutral.step9
                    }
                    Text {
                        objectName: "remainingReason"
                        textFormat: Text.PlainText
                        Layout.alignment: Qt.AlignVCenter
                        Layout.fillWidth: true
                        Layout.preferredWidth: Math.ceil(implicitWidth)
                        Layout.maximumWidth: Layout.preferredWidth
                        Layout.minimumWidth: 0
                        text: remainingRow.modelData.reason
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: Scheme.palette.neutral.step9
                    }
                    Text {
                        objectName: "remainingSize"
                        textFormat: Text.PlainText
                        Layout.alignment: Qt.AlignVCenter
                        // The 72 pt box, wider only for a figure that would not fit it.
                        Layout.preferredWidth: Math.max(72, Math.ceil(implicitWidth))
                        Layout.minimumWidth: Layout.preferredWidth
                        horizontalAlignment: Text.AlignRight
                        text: remainingRow.modelData.sizeText
                        font.pixelSize: 13
                        font.bold: true
                        color: Scheme.palette.neutral.step11
                    }
                }
                HoverHandler {
                    id: rowHover
                }
                ToolTipArea {
                    text: remainingRow.modelData.reason
                    hovered: rowHover.hovered
                }
            }
        }
        Item {
            width: recovery.implicitWidth
            height: recovery.implicitHeight + 6
            Row {
                id: recovery
                y: 6
                spacing: 6
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "arrow.uturn.backward"
                    size: 12
                    color: Scheme.palette.accent.step11
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Recovery")
                    font.pixelSize: 12
                    color: Scheme.palette.accent.step11
                }
            }
            MouseArea {
                objectName: "recoveryButton"
                anchors.fill: parent
                onClicked: outcome.openRecovery()
            }
        }
    }
}
