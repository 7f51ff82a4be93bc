pragma ComponentBehavior: Bound

import Kelvarin.HUD
import Kelvarin.Trash
import Qt5Compat.GraphicalEffects
import QtQuick
import QtQuick.Window

// The Trash gate's idle art: a vault on a gridded plate inside two dashed rings, its lid raised by
// `lidLift`, its lock on the front edge. While live it turns slowly to and fro and breathes.
Item {
    id: view

    property real lidLift: 0
    property bool isLocked: true
    property bool isLive: true

    objectName: "sleepingVault"
    Accessible.ignored: true

    SleepingClock {
        id: clock

        // A hidden view keeps still: its canvas would repaint every step though nothing shows it.
        isLive: view.isLive && view.visible
        windowActive: view.Window.active
    }

    SleepingVaultCanvas {
        id: canvas

        objectName: "sleepingVaultCanvas"
        anchors.fill: parent
        lidLift: view.lidLift
        isLocked: view.isLocked
        time: clock.time
        moves: clock.moves
        sways: clock.sways
        increasedContrast: Theme.increasedContrast
        edgeColor: Scheme.palette.signal.step9
        brightEdgeColor: Scheme.palette.signal.step12
        warningEdgeColor: Scheme.palette.warning.step9
        baseColor: Scheme.palette.signal.step1
    }

    // The lock, closed or open, cross-faded when it changes; its glow is its own colour.
    Item {
        id: lock

        readonly property color tint: view.isLocked ? Scheme.palette.warning.step9 : Scheme.palette.signal.step9

        objectName: "vaultLock"
        x: canvas.lockAnchor.x - width / 2
        y: canvas.lockAnchor.y - height / 2
        width: 64
        height: 64
        layer.enabled: true
        layer.effect: DropShadow {
            color: Qt.alpha(lock.tint, 0.5)
            radius: 10
            samples: 21
            transparentBorder: true
        }

        Repeater {
            model: ["lock.fill", "lock.open.fill"]

            Symbol {
                required property string modelData

                anchors.centerIn: parent
                name: modelData
                size: 44
                color: lock.tint
                opacity: canvas.lockSymbol === modelData ? 1 : 0
                Behavior on opacity  {
                    enabled: !Theme.reduceMotion
                    NumberAnimation {
                        duration: 250
                    }
                }
            }
        }
    }
}
