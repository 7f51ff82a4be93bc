import Kelvarin.Explorer
import Kelvarin.HUD
import Kelvarin.Resources
import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects

// Floats over the outline: the checked items, their estimated size and Add to Review; or, once
// an add left items out and nothing is checked, how many and why. Otherwise there is no bar.
Rectangle {
    id: bar

    required property ExplorerModel model
    readonly property bool checkedForm: model.checkedCount > 0
    readonly property bool leftOutForm: model.checkedCount === 0 && model.leftOutCount >= 1 && !model.isAdding

    objectName: "explorerSelectionBar"
    visible: checkedForm || leftOutForm
    implicitWidth: content.implicitWidth + 20 + (checkedForm ? 6 : 20)
    implicitHeight: 48
    radius: height / 2
    color: Scheme.palette.neutral.step5

    // The bar floats: its shadow falls 8 below it.
    RectangularGlow {
        z: -1
        anchors.fill: parent
        anchors.topMargin: 8
        anchors.bottomMargin: -8
        glowRadius: 14
        spread: 0
        cornerRadius: parent.radius + glowRadius
        color: Qt.alpha(Scheme.palette.neutral.step1, 0.7)
    }

    Row {
        id: content

        x: 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14

        Text {
            textFormat: Text.PlainText
            objectName: "checkedCount"
            visible: bar.checkedForm
            anchors.verticalCenter: parent.verticalCenter
            text: AppFormat.counted("%lld items", bar.model.checkedCount)
            color: Scheme.palette.neutral.step12
            font.pixelSize: 13
            font.bold: true
        }

        Row {
            visible: bar.checkedForm
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4

            Text {
                textFormat: Text.PlainText
                objectName: "checkedSize"
                text: bar.model.checkedSize
                color: Scheme.palette.neutral.step11
                font.pixelSize: 13
            }

            Symbol {
                visible: bar.model.checkedSizeIsEstimate
                anchors.verticalCenter: parent.verticalCenter
                name: "square.on.square"
                size: 10
                color: Scheme.palette.neutral.step11
            }

            HoverHandler {
                id: sizeHover
            }

            ToolTip.text: bar.model.checkedSizeIsEstimate ? qsTr("Estimated. Some items share space with a copy or a hard link, so moving them may free less") : qsTr("Estimated space on disk")
            ToolTip.visible: sizeHover.hovered
            ToolTip.delay: Theme.toolTipDelay
        }

        AddToReviewButton {
            objectName: "addToReview"
            visible: bar.checkedForm
            anchors.verticalCenter: parent.verticalCenter
            enabled: bar.model.canAdd && !bar.model.isAdding
            onClicked: bar.model.addChecked()
        }

        Row {
            objectName: "leftOut"
            visible: bar.leftOutForm
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6

            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "exclamationmark.triangle.fill"
                size: 12
                color: Scheme.palette.neutral.step11
            }

            Text {
                textFormat: Text.PlainText
                text: AppFormat.counted("%lld left out: changed, synced or unreadable", bar.model.leftOutCount)
                color: Scheme.palette.neutral.step11
                font.pixelSize: 13
            }

            HoverHandler {
                id: leftOutHover
            }

            ToolTip.text: bar.model.leftOutSummary
            ToolTip.visible: leftOutHover.hovered
            ToolTip.delay: Theme.toolTipDelay
        }
    }
}
