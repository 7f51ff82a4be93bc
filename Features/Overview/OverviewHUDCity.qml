import QtQuick
import Kelvarin.HUD
import Kelvarin.Overview

// The Overview HUD's picture: the idle town in a 3:2 box whose point at 58.75 % of its height
// stands at 60 % of the area's height, with the reticle centred there. When a scan starts the
// town wakes, then fades and uncovers the city behind the HUD, while the reticle dims.
Item {
    id: city

    property bool isIdle: true
    property real locked: 0
    readonly property real side: Math.min(1.7 * height, 1.05 * width)
    readonly property real boxHeight: side / 1.5

    objectName: "overviewHUDCity"
    enabled: false
    Accessible.ignored: true

    SleepingCityView {
        objectName: "overviewSleepingCity"
        x: (city.width - city.side) / 2
        y: 0.6 * city.height - 0.5875 * city.boxHeight
        width: city.side
        height: city.boxHeight
        progress: city.isIdle ? 0 : 1
        locked: city.locked
        isLive: city.isIdle
        opacity: city.isIdle ? 1 : 0

        Behavior on progress  {
            enabled: !Theme.reduceMotion
            NumberAnimation {
                duration: 1100
                easing.type: Easing.OutCubic
            }
        }

        Behavior on opacity  {
            enabled: !Theme.reduceMotion
            SequentialAnimation {
                PauseAnimation {
                    duration: 500
                }
                NumberAnimation {
                    duration: 600
                    easing.type: Easing.InCubic
                }
            }
        }
    }

    HUDReticle {
        width: 0.7 * city.boxHeight
        height: width
        x: (city.width - width) / 2
        y: 0.6 * city.height - height / 2
        opacity: city.isIdle ? 1 : 0.35
    }
}
