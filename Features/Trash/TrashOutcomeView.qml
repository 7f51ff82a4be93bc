pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Kelvarin.HUD
import Kelvarin.Resources
import Kelvarin.Trash

// What a deletion for good did: the space freed, what was deleted, every item kept with why.
// Return means Done.
Dialog {
    id: dialog

    required property TrashModel model
    readonly property var outcome: model.outcome

    objectName: "trashOutcome"
    modal: true
    anchors.centerIn: parent
    width: 480
    padding: 28
    visible: model.hasOutcome
    closePolicy: Popup.CloseOnEscape
    Scheme.forced: Scheme.Dark
    background: Rectangle {
        Scheme.forced: Scheme.Dark
        radius: 14
        color: Scheme.palette.neutral.step2
        border.color: Scheme.palette.neutral.step6
    }
    onClosed: dialog.model.clearOutcome()

    KeyClaim {
        layer: KeyClaim.ModalDialog
        enabled: dialog.visible
        keys: KeyClaim.Return
        onReturnPressed: dialog.model.clearOutcome()
    }

    component Line: RowLayout {
        id: line
        property string symbol
        property color tint
        property string title
        property string detail
        property bool hasBytes: false
        property double bytes: 0
        width: parent ? parent.width : 0
        height: 34
        spacing: 10
        Accessible.role: Accessible.StaticText
        Accessible.name: title + (detail !== "" ? ", " + detail : "")
        Rectangle {
            implicitWidth: 22
            implicitHeight: 22
            radius: 11
            color: Scheme.palette.neutral.step3
            Accessible.ignored: true
            Symbol {
                anchors.centerIn: parent
                name: line.symbol
                size: 10
                color: line.tint
            }
        }
        Text {
            Layout.fillWidth: true
            text: line.title
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            font.pixelSize: 13
            color: Scheme.palette.neutral.step12
        }
        Text {
            textFormat: Text.PlainText
            visible: line.detail !== ""
            text: line.detail
            // What the system said can be long: the name gives way first, then this.
            Layout.maximumWidth: line.width * 0.6
            elide: Text.ElideRight
            font.pixelSize: 12
            color: Scheme.palette.neutral.step9
        }
        Text {
            textFormat: Text.PlainText
            visible: line.hasBytes
            Layout.minimumWidth: 64
            horizontalAlignment: Text.AlignRight
            text: ByteUnitsStore.format(line.bytes)
            font.pixelSize: 13
            font.bold: true
            color: Scheme.palette.neutral.step12
        }
    }

    contentItem: ColumnLayout {
        Scheme.forced: Scheme.Dark
        spacing: 22

        Item {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 190
            implicitHeight: 190
            Accessible.role: Accessible.StaticText
            Accessible.name: freed.text + " " + qsTr("deleted")
            Shape {
                id: outcomeRing
                // A path is no item: it takes the dialog's forced scheme through its shape.
                readonly property color track: Scheme.palette.neutral.step3
                readonly property color freed: Scheme.palette.success.step9
                anchors.fill: parent
                ShapePath {
                    strokeColor: outcomeRing.track
                    strokeWidth: 16
                    fillColor: "transparent"
                    PathAngleArc {
                        centerX: 95
                        centerY: 95
                        radiusX: 87
                        radiusY: 87
                        startAngle: 0
                        sweepAngle: 360
                    }
                }
                ShapePath {
                    strokeColor: outcomeRing.freed
                    strokeWidth: 16
                    capStyle: ShapePath.RoundCap
                    fillColor: "transparent"
                    PathAngleArc {
                        centerX: 95
                        centerY: 95
                        radiusX: 87
                        radiusY: 87
                        startAngle: -90
                        sweepAngle: 360 * (dialog.outcome.fraction ?? 0)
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
                    id: freed
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: ByteUnitsStore.format(dialog.outcome.freedBytes ?? 0)
                    font.pixelSize: 28
                    font.bold: true
                    color: Scheme.palette.neutral.step12
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("deleted")
                    font.pixelSize: 12
                    color: Scheme.palette.neutral.step9
                }
            }
        }

        Column {
            Layout.fillWidth: true
            spacing: 2
            Line {
                objectName: "deletedLine"
                symbol: "checkmark"
                tint: Scheme.palette.success.step11
                title: dialog.model.countedText("%lld items", dialog.outcome.deletedCount ?? 0)
                hasBytes: true
                bytes: dialog.outcome.freedBytes ?? 0
            }
            // Past six lines the kept items scroll: a report of hundreds must keep Done in the
            // window, and makes only the lines that show.
            ListView {
                id: keptList
                readonly property int shownLines: 6
                width: parent.width
                // Lines are all 34 high: the height is known before any line is made.
                height: Math.min(count, shownLines) * (34 + spacing) - spacing
                visible: count > 0
                spacing: 2
                clip: count > shownLines
                interactive: count > shownLines
                boundsBehavior: Flickable.StopAtBounds
                cacheBuffer: 0
                ScrollBar.vertical: ScrollBar {
                    policy: keptList.count > keptList.shownLines ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                }
                model: dialog.outcome.kept ?? []
                delegate: Line {
                    required property var modelData
                    objectName: "keptLine"
                    symbol: "exclamationmark"
                    tint: Scheme.palette.warning.step11
                    title: modelData.title
                    detail: modelData.detail
                    hasBytes: modelData.hasBytes
                    bytes: modelData.bytes
                }
            }
            Line {
                objectName: "sharedBlocksLine"
                // Only where the file system can share blocks between files (Btrfs, XFS, …).
                visible: (dialog.outcome.deletedCount ?? 0) > 0 && (dialog.outcome.mayShareBlocks ?? false)
                symbol: "link"
                tint: Scheme.palette.accent.step11
                title: qsTr("Clones and snapshots may hold some of it")
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Row {
                spacing: 6
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "arrow.uturn.backward"
                    size: 11
                    color: Scheme.palette.neutral.step9
                }
                Text {
                    textFormat: Text.PlainText
                    text: qsTr("Recorded in Recovery")
                    font.pixelSize: 12
                    color: Scheme.palette.neutral.step9
                }
            }
            Item {
                Layout.fillWidth: true
            }
            TrashDialogButton {
                objectName: "doneButton"
                text: qsTr("Done")
                fill: Scheme.palette.accent.step9
                ink: Scheme.palette.accent.onSolid
                onClicked: dialog.model.clearOutcome()
            }
        }
    }
}
