pragma ComponentBehavior: Bound

import QtQuick
import Qt5Compat.GraphicalEffects
import Kelvarin.HUD

// The application logo the Overview item shows in place of a building: a little brighter and
// more saturated when selected, with a warm glow then; a soft dark shadow otherwise.
Item {
    id: logo

    property bool isSelected: false
    readonly property HUDPalette palette: Theme.darkPalette
    readonly property bool glows: isSelected && !Theme.increasedContrast

    width: 44
    height: 51
    Accessible.ignored: true

    // The wide warm glow (radius 14) around the near one (radius 6) around the image.
    Item {
        id: wideGlow
        y: 2
        width: 44
        height: 44
        layer.enabled: logo.glows
        layer.effect: DropShadow {
            radius: 14
            samples: 29
            color: logo.palette.warning.faded(9, 0.35)
            transparentBorder: true
        }
        Item {
            anchors.fill: parent
            layer.enabled: logo.glows
            layer.effect: DropShadow {
                radius: 6
                samples: 13
                color: logo.palette.warning.faded(9, 0.75)
                transparentBorder: true
            }
            Item {
                anchors.fill: parent
                layer.enabled: !logo.isSelected
                layer.effect: DropShadow {
                    verticalOffset: 2
                    radius: 3
                    samples: 7
                    color: logo.palette.neutral.faded(1, 0.6)
                    transparentBorder: true
                }
                Image {
                    id: image
                    objectName: "railLogoImage"
                    anchors.fill: parent
                    source: "qrc:/Kelvarin/Shell/assets/RailLogo.svg"
                    sourceSize.width: 88
                    sourceSize.height: 88
                    smooth: true
                    mipmap: true
                    layer.enabled: logo.isSelected
                    layer.effect: HueSaturation {
                        saturation: 0.1
                        lightness: 0.06
                    }
                }
            }
        }
    }
}
