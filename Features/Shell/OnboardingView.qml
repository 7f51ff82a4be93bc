pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Window
import QtQuick.Controls
import QtQuick.Shapes
import Kelvarin.HUD
import Kelvarin.Resources
import Kelvarin.Overview
import Kelvarin.Shell

// The first-run screen: "Map your disk" with the startup disk's size, then the access step.
// Its buttons set the model's step; the frame shows the main content once it is done.
Rectangle {
    id: view
    objectName: "onboardingView"

    property var model: null
    // The startup disk's capacity: {total, free, purgeable, used}, or null while unknown.
    property var capacity: null
    readonly property string step: model ? model.step : "boot"
    readonly property string access: model ? model.access : "locked"
    readonly property bool granted: access === "granted"
    readonly property HUDPalette palette: Theme.darkPalette
    property real lock: 1

    Scheme.forced: Scheme.Dark
    color: palette.neutral.step1

    Component.onCompleted: lock = granted ? 0 : 1
    onGrantedChanged: if (granted)
        lockAnimation.start()
    NumberAnimation {
        id: lockAnimation
        target: view
        property: "lock"
        to: 0
        duration: Theme.reduceMotion ? 0 : 1200
        easing.type: Easing.InOutQuad
    }

    function bytes(n) {
        return view.capacity ? ByteUnitsStore.format(n) : "--";
    }

    // Backdrop: the signal colour glowing out of the disk's centre into the dark.
    Shape {
        objectName: "onboardingBackdrop"
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: RadialGradient {
                centerX: view.width / 2
                centerY: 0.62 * view.height
                centerRadius: 700
                focalX: centerX
                focalY: centerY
                GradientStop {
                    position: 0
                    color: view.palette.signal.step3
                }
                GradientStop {
                    position: 1
                    color: view.palette.neutral.step1
                }
            }
            PathPolyline {
                path: [Qt.point(0, 0), Qt.point(view.width, 0), Qt.point(view.width, view.height), Qt.point(0, view.height), Qt.point(0, 0)]
            }
        }
    }
    // The idle city; at the access step its protected zones stay locked until access is granted.
    // It ends above the action row as the access step lays it out (its tallest), so no block is
    // drawn over a button in a small window, and it keeps its size from one step to the next.
    OverviewHUDCity {
        objectName: "onboardingCity"
        anchors {
            left: parent.left
            right: parent.right
            top: parent.top
            bottom: parent.bottom
            bottomMargin: actions.anchors.bottomMargin + actions.tallest + 24
        }
        isIdle: true
        locked: view.step === "unlock" ? view.lock : 0
    }
    Scanlines {
        anchors.fill: parent
    }
    HUDCorners {
        anchors.fill: parent
        length: 56
        insetTop: 24
        insetLeading: 24
        insetBottom: 24
        insetTrailing: 24
    }

    // Top bar
    Item {
        anchors {
            left: parent.left
            right: parent.right
            top: parent.top
            leftMargin: 110
            rightMargin: 110
            topMargin: 34
        }
        height: 20
        Text {
            textFormat: Text.PlainText
            text: "KELVARIN"
            font: HUDType.display(13)
            color: view.palette.signal.step12
        }
        Row {
            objectName: "stepMeter"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Accessible.name: qsTr("Step %1 of 3").arg(view.step === "unlock" ? 2 : 1)
            Repeater {
                model: 3
                Rectangle {
                    required property int index
                    width: 26
                    height: 4
                    color: view.palette.signal.faded(9, index + 1 <= (view.step === "unlock" ? 2 : 1) ? 1 : 0.18)
                }
            }
        }
    }
    // Footer
    Row {
        anchors {
            left: parent.left
            bottom: parent.bottom
            leftMargin: 110
            bottomMargin: 34
        }
        spacing: 32
        Repeater {
            model: [qsTr("Read-only"), qsTr("Stays on this Mac"), qsTr("Nothing moves without Review")]
            Text {
                textFormat: Text.PlainText
                required property string modelData
                text: modelData
                font: HUDType.label
                color: view.palette.signal.faded(9, 0.5)
            }
        }
    }

    // Headline
    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 70
        spacing: 14
        Text {
            textFormat: Text.PlainText
            objectName: "onboardingTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.step === "boot" ? qsTr("Map your disk") : view.granted ? qsTr("Access granted") : qsTr("4 zones locked")
            font: HUDType.display(view.step === "boot" ? 76 : 68)
            color: view.step !== "boot" && !view.granted ? view.palette.warning.step9 : view.palette.signal.step12
            Accessible.role: Accessible.Heading
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.step === "boot" ? qsTr("Every folder becomes a building") : view.granted ? qsTr("Every folder can be mapped") : qsTr("macOS keeps these folders private")
            font: HUDType.label
            color: view.step !== "boot" && !view.granted ? view.palette.warning.faded(9, 0.85) : view.palette.signal.faded(9, view.step === "boot" ? 0.8 : 0.85)
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            visible: view.step === "unlock" && !view.granted
            text: qsTr("Mail, Messages, Safari and Time Machine")
            font.pixelSize: 11
            color: view.palette.neutral.step11
        }
    }

    // A capacity readout: a label over a figure.
    component Readout: Column {
        property string label
        property string value
        spacing: 4
        Text {
            textFormat: Text.PlainText
            text: parent.label
            font: HUDType.label
            color: Theme.darkPalette.signal.faded(9, 0.7)
        }
        Text {
            textFormat: Text.PlainText
            text: parent.value
            font: HUDType.display(24)
            color: Theme.darkPalette.signal.step12
        }
    }

    // Capacity readouts, at the first step only
    Item {
        objectName: "capacityRow"
        visible: view.step === "boot"
        anchors {
            left: parent.left
            right: parent.right
            verticalCenter: parent.verticalCenter
            leftMargin: 110
            rightMargin: 110
        }
        height: 200
        Readout {
            objectName: "capacityReadout"
            label: qsTr("Capacity")
            value: view.bytes(view.capacity ? view.capacity.total : 0)
        }
        Column {
            anchors.right: parent.right
            spacing: 120
            Readout {
                objectName: "freeReadout"
                label: qsTr("Free")
                value: view.bytes(view.capacity ? view.capacity.free : 0)
            }
            Readout {
                objectName: "unmappedReadout"
                label: qsTr("Unmapped")
                // The used figure every other screen shows, so reserved blocks are not "unmapped".
                value: view.bytes(view.capacity ? view.capacity.used : 0)
            }
        }
    }

    // Action row
    Column {
        id: actions
        objectName: "onboardingActions"
        // The height of the access step's row (a button, or the 58 pt waiting indicator) and hint:
        // the most the actions take.
        readonly property real tallest: Math.max(primaryButton.implicitHeight, 58) + spacing + hint.implicitHeight
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 92
        spacing: 16
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 18
            visible: view.step === "boot" || view.granted
            HUDButton {
                id: primaryButton
                objectName: view.step === "boot" ? "startButton" : "continueButton"
                text: view.step === "boot" ? qsTr("Start") : qsTr("Continue")
                size: 22
                onClicked: view.step === "boot" ? view.model.start() : view.model.finish()
            }
            KeyCap {
                anchors.verticalCenter: parent.verticalCenter
                text: "⏎"
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 22
            visible: view.step === "unlock" && !view.granted
            HUDButton {
                objectName: "unlockButton"
                visible: view.access !== "waiting"
                text: qsTr("Unlock")
                tone: "warning"
                size: 22
                onClicked: view.model.requestAccess()
            }
            Rectangle {
                objectName: "waitingForAccess"
                visible: view.access === "waiting"
                width: waitingRow.implicitWidth + 56
                height: 58
                color: "transparent"
                border.color: view.palette.warning.faded(9, 0.6)
                Row {
                    id: waitingRow
                    anchors.centerIn: parent
                    spacing: 12
                    Rectangle {
                        id: bar
                        property bool lit: true
                        width: 10
                        height: 18
                        color: view.palette.warning.faded(9, lit ? 1 : 0.2)
                        Timer {
                            running: !Theme.reduceMotion && parent.visible && view.Window.active
                            interval: 500
                            repeat: true
                            onTriggered: bar.lit = !bar.lit
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: qsTr("Waiting for access")
                        font: HUDType.display(18)
                        color: view.palette.warning.step9
                    }
                }
            }
            Row {
                objectName: "skipButton"
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Text {
                    textFormat: Text.PlainText
                    text: qsTr("Skip")
                    font: HUDType.label
                    color: view.palette.signal.step9
                }
                KeyCap {
                    text: "esc"
                }
                TapHandler {
                    onTapped: view.model.finish()
                }
            }
        }
        Text {
            id: hint
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            visible: view.step === "unlock" && !view.granted
            text: view.access === "waiting" ? qsTr("Turn on KELVARIN in System Settings") : qsTr("Opens System Settings › Full Disk Access")
            font: HUDType.label
            color: view.palette.warning.faded(9, 0.75)
        }
    }

    KeyClaim {
        layer: KeyClaim.Onboarding
        enabled: view.visible && view.model !== null
        keys: (view.access !== "waiting" || view.step === "boot" ? KeyClaim.Return : 0) | (view.step === "unlock" ? KeyClaim.Escape : 0)
        onReturnPressed: {
            if (view.step === "boot")
                view.model.start();
            else if (view.granted)
                view.model.finish();
            else if (view.access === "locked")
                view.model.requestAccess();
        }
        onEscapePressed: view.model.finish()
    }
}
