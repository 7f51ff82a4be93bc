pragma ComponentBehavior: Bound

import Kelvarin.Overview
import QtQuick
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects
import Kelvarin.HUD

// The pins of the largest places the camera shows; a click flies into that folder. It fills the
// city, draws no city itself and takes clicks only on its pins.
Item {
    id: pinsLayer

    // Without a model the presenter is given its scene and session by hand (the frame benchmark).
    property OverviewModel model
    readonly property alias presenter: presenter

    objectName: "cityPins"
    visible: presenter.isShown

    CityPins {
        id: presenter

        model: pinsLayer.model
        width: pinsLayer.width
        height: pinsLayer.height
    }

    Repeater {
        model: presenter.pins

        T.AbstractButton {
            id: pin

            required property int district
            required property real pinX
            required property real pinY
            required property string name
            required property string sizeLine
            required property string categoryKey
            required property string symbol
            required property string appIcon

            objectName: "cityPin"
            width: Math.min(implicitWidth, 170)
            implicitWidth: column.implicitWidth
            implicitHeight: column.implicitHeight
            x: Math.round(pinX - width / 2)
            y: Math.round(pinY - height / 2)
            // No hover look: hover tracking would only be redone for every pin the camera moves.
            hoverEnabled: false
            Accessible.role: Accessible.Button
            Accessible.name: name + ", " + sizeLine
            Accessible.description: qsTr("Flies into this folder")
            onClicked: presenter.fly(district)

            contentItem: Column {
                id: column

                spacing: 4

                // The badge's shadow is drawn behind it: an effect layer over the icon itself can
                // come back blank when a pin is made again.
                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    implicitWidth: icon.implicitWidth
                    implicitHeight: icon.implicitHeight

                    RectangularGlow {
                        anchors.centerIn: parent
                        width: 30
                        height: 30
                        cornerRadius: 15
                        glowRadius: 6
                        spread: 0
                        color: Scheme.palette.neutral.step1
                    }

                    PlaceIcon {
                        id: icon

                        side: 30
                        appIcon: pin.appIcon
                        categoryKey: pin.categoryKey
                        symbol: pin.symbol
                    }
                }

                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(Math.max(nameText.implicitWidth, sizeText.implicitWidth) + 16, 170)
                    height: nameText.implicitHeight + sizeText.implicitHeight + 1 + 8
                    radius: 7
                    color: Qt.alpha(Scheme.palette.neutral.step1, 0.82)

                    Text {
                        id: nameText
                        textFormat: Text.PlainText

                        objectName: "pinName"
                        x: 8
                        y: 4
                        width: parent.width - 16
                        horizontalAlignment: Text.AlignHCenter
                        text: pin.name
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        font: HUDType.system(12, Font.DemiBold)
                        color: Scheme.palette.neutral.step12
                    }

                    Text {
                        id: sizeText
                        textFormat: Text.PlainText

                        objectName: "pinSize"
                        x: 8
                        y: nameText.y + nameText.implicitHeight + 1
                        width: parent.width - 16
                        horizontalAlignment: Text.AlignHCenter
                        text: pin.sizeLine
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: HUDType.system(10, Font.Medium)
                        color: Qt.alpha(Scheme.palette.neutral.step12, 0.78)
                    }
                }
            }
        }
    }
}
