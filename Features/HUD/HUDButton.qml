pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects
import Kelvarin.HUD

// The HUD button: expanded upper-case label in a cut-corner outline that glows in its tone.
T.Button {
    id: control

    property string tone: "signal" // or "warning"
    property real size: 24
    readonly property RampColors ramp: tone === "warning" ? Scheme.palette.warning : Scheme.palette.signal
    readonly property bool glows: !Theme.increasedContrast && enabled
    property real glowPhase: 0.35
    readonly property color glowColor: !glows ? "transparent" : ramp.faded(9, Theme.reduceMotion ? 0.45 : glowPhase)

    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    implicitHeight: size * 2.6
    leftPadding: size * 2
    rightPadding: size * 2
    topPadding: 0
    bottomPadding: 0
    opacity: enabled ? 1 : 0.4
    containmentMask: shape
    Accessible.name: text

    onGlowsChanged: if (glows && !Theme.reduceMotion)
        pulse.restart()

    SequentialAnimation {
        id: pulse

        NumberAnimation {
            target: control
            property: "glowPhase"
            to: 0.7
            duration: 1100
            easing.type: Easing.InOutQuad
        }
        NumberAnimation {
            target: control
            property: "glowPhase"
            to: 0.35
            duration: 1100
            easing.type: Easing.InOutQuad
        }
    }

    contentItem: Text {
        textFormat: Text.PlainText
        text: control.text
        font: HUDType.display(control.size)
        color: control.ramp.step12
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: ChamferShape {
        id: shape

        cut: control.size * 0.65
        fillColor: control.ramp.faded(9, control.down ? 0.28 : 0.12)
        strokeColor: control.ramp.step9
        strokeWidth: Theme.increasedContrast ? 2 : 1
    }

    layer.enabled: control.glowColor.a > 0
    layer.effect: DropShadow {
        radius: 18
        samples: 37
        color: control.glowColor
        horizontalOffset: 0
        verticalOffset: 0
        transparentBorder: true
    }
}
