import Kelvarin.Overview
import QtQuick
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects
import Kelvarin.HUD

// The pins of the largest places the camera shows; a click flies into that folder. It fills the
// city, draws no city itself and takes clicks only on its pins.
Item {
    id: layer

    // Without a model the presenter is given its scene and session by hand (the frame benchmark).
    property OverviewModel model
    readonly property alias presenter: presenter

    objectName: "cityPins"
    visible: presenter.isShown

    CityPins {
        id: presenter

        model: layer.model
        width: layer.width
        height: layer.height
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
            hoverEnabled: true
            Accessible.role: Accessible.Button
            Accessible.name: name + ", " + sizeLine
            Accessible.description: qsTr("Flies into this folder")
            onClicked: presenter.fly(district)

            contentItem: Column {
                id: column

                spacing: 4

                PlaceIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    side: 30
                    appIcon: pin.appIcon
                    categoryKey: pin.categoryKey
                    symbol: pin.symbol
                    layer.enabled: true
                    layer.effect: DropShadow {
                        color: Scheme.palette.neutral.step1
                        radius: 6
                        samples: 13
                        transparentBorder: true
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
