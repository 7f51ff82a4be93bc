pragma ComponentBehavior: Bound

import Kelvarin.Overview
import QtQuick
import QtQuick.Shapes
import Qt5Compat.GraphicalEffects
import Kelvarin.HUD

// The flashes of the places the last update changed by 100 MB or more: a ring spreads on the
// ground of the place's district and a tag with the change and the name rises above it, stays four
// seconds and fades. With reduce motion there is no ring and the tag comes and goes at once.
// Purely visual: no clicks, hidden from accessibility.
Item {
    id: pingsLayer

    // Without a model the presenter is given its scene and session by hand (the frame benchmark).
    property OverviewModel model
    readonly property alias presenter: presenter

    objectName: "livePings"
    enabled: false
    Accessible.ignored: true

    LivePings {
        id: presenter

        model: pingsLayer.model
        width: pingsLayer.width
        height: pingsLayer.height
    }

    Repeater {
        model: presenter.pings

        Item {
            id: ping

            required property string change
            required property string name
            required property real groundX
            required property real groundY
            required property real topX
            required property real topY
            readonly property bool still: Theme.reduceMotion
            property real ring: 0
            property real shown: 0

            objectName: "livePing"
            width: pingsLayer.width
            height: pingsLayer.height

            Component.onCompleted: {
                if (still)
                    shown = 1;
                else
                    appear.start();
                hold.start();
            }

            ParallelAnimation {
                id: appear

                NumberAnimation {
                    target: ping
                    property: "ring"
                    to: 1
                    duration: 1200
                    easing.type: Easing.OutQuad
                }
                NumberAnimation {
                    target: ping
                    property: "shown"
                    to: 1
                    duration: 350
                    easing.type: Easing.OutQuad
                }
            }

            NumberAnimation {
                id: disappear

                target: ping
                property: "shown"
                to: 0
                duration: 600
                easing.type: Easing.InQuad
            }

            ClockDelay {
                id: hold

                seconds: 4
                onElapsed: {
                    if (ping.still) {
                        ping.shown = 0;
                    } else {
                        disappear.start();
                    }
                }
            }

            Shape {
                objectName: "pingRing"
                // A spent ring leaves the scene instead of being drawn transparent.
                visible: !ping.still && ping.ring < 1
                x: ping.groundX - width / 2
                y: ping.groundY - height / 2
                width: 180
                height: 56
                scale: ping.ring * 1.15 + 0.2
                opacity: 1 - ping.ring
                layer.enabled: visible
                layer.effect: Glow {
                    color: Scheme.palette.signal.step9
                    radius: 6
                    samples: 13
                    transparentBorder: true
                }

                ShapePath {
                    strokeColor: Scheme.palette.signal.step9
                    strokeWidth: 2
                    fillColor: "transparent"

                    PathAngleArc {
                        centerX: 90
                        centerY: 28
                        radiusX: 89
                        radiusY: 27
                        startAngle: 0
                        sweepAngle: 360
                    }
                }
            }

            Item {
                id: tag

                objectName: "pingTag"
                visible: ping.shown > 0
                width: lines.implicitWidth + 24
                height: lines.implicitHeight + 14
                x: ping.topX - width / 2
                y: ping.topY - 34 - height / 2 - (ping.still ? 0 : 10 * ping.shown)
                opacity: ping.shown

                ChamferShape {
                    anchors.fill: parent
                    cut: 9
                    fillColor: Qt.alpha(Scheme.palette.neutral.step1, 0.92)
                    strokeColor: Qt.alpha(Scheme.palette.signal.step9, 0.55)
                    strokeWidth: 1
                }

                Column {
                    id: lines

                    x: 12
                    y: 7
                    spacing: 2

                    Text {
                        textFormat: Text.PlainText
                        objectName: "pingChange"
                        text: ping.change
                        font.family: HUDType.fixedFamily
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: Scheme.palette.signal.step12
                        layer.enabled: true
                        layer.effect: DropShadow {
                            color: Qt.alpha(Scheme.palette.signal.step9, 0.7)
                            radius: 6
                            samples: 13
                            transparentBorder: true
                        }
                    }

                    Text {
                        textFormat: Text.PlainText
                        objectName: "pingName"
                        text: ping.name
                        maximumLineCount: 1
                        font: HUDType.label
                        color: Qt.alpha(Scheme.palette.signal.step11, 0.8)
                    }
                }
            }
        }
    }
}
