import QtQuick
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects
import Kelvarin.HUD

// The gate a section shows until its scan result is ready, bound to the section's session:
//   HUDGate {
//       id: gate
//       title: "Large Files"; detail: ...; canScan: !session.isDisconnected
//       phase: session.phaseName; hasVolume: ...; volumeTotal: ...; countedBytes: ...
//       isFinishing: finishing.active
//       art: MyArt { anchors.fill: parent; progress: gate.fraction }   // follows the progress
//       onScanRequested: session.scan(); onStopRequested: session.stop()
//   }
// Return and Space start a scan while the Scan row is enabled; Escape stops a running scan.
HUDFrame {
    id: gate

    property alias phase: model.phase
    property alias hasVolume: model.hasVolume
    property alias volumeTotal: model.volumeTotal
    property alias volumeFree: model.volumeFree
    property alias volumePurgeable: model.volumePurgeable
    property alias volumeReserved: model.volumeReserved
    property alias countedBytes: model.countedBytes
    property alias countedFiles: model.countedFiles
    property alias canScan: model.canScan
    property alias isFinishing: model.isFinishing
    property date startedAt
    property string detail
    property string alert
    property string footnote
    property bool showsBeam: true
    readonly property alias fraction: model.fraction
    readonly property alias status: model.status
    readonly property bool showsScanRow: status === "ready" || status === "disconnected"
    readonly property RampColors tone: model.warning ? Scheme.palette.warning : Scheme.palette.signal

    signal scanRequested
    signal stopRequested

    titleSize: 44
    bottomPadding: 56

    HUDGateModel {
        id: model
    }

    ElapsedClock {
        id: elapsed

        startedAt: gate.startedAt
        running: gate.status === "scanning"
    }

    KeyClaim {
        layer: KeyClaim.SectionGate
        enabled: gate.visible && ((gate.showsScanRow && gate.canScan) || gate.status === "scanning")
        keys: gate.status === "scanning" ? KeyClaim.Escape : KeyClaim.Return
        onReturnPressed: gate.scanRequested()
        onEscapePressed: gate.stopRequested()
    }

    Shortcut {
        sequences: ["Space"]
        enabled: gate.visible && gate.showsScanRow && gate.canScan
        onActivated: gate.scanRequested()
    }

    artOverlay: Item {
        id: beamArea

        readonly property real position: model.fraction * width
        readonly property real tail: HUDGeometry.beamTail(position, 0)

        x: gate.artLeading
        y: gate.artTop
        width: Math.max(gate.width - gate.artLeading - gate.artTrailing, 0)
        height: Math.max(gate.height - gate.artTop - gate.artBottom, 0)
        visible: gate.showsBeam && gate.status === "scanning" && !Theme.reduceMotion

        Rectangle {
            x: beamArea.position - beamArea.tail
            width: beamArea.tail
            height: parent.height
            gradient: Gradient {
                orientation: Gradient.Horizontal
                // Gradient stops are not items and cannot see the gate's scheme: read it through the gate.
                GradientStop {
                    position: 0
                    color: gate.tone.faded(9, 0)
                }
                GradientStop {
                    position: 1
                    color: gate.tone.faded(9, 0.2)
                }
            }
            Behavior on x  {
                NumberAnimation {
                    duration: 200
                }
            }
            Behavior on width  {
                NumberAnimation {
                    duration: 200
                }
            }
        }

        Rectangle {
            x: beamArea.position - 1
            width: 2
            height: parent.height
            color: Scheme.palette.signal.step12
            layer.enabled: !Theme.increasedContrast
            layer.effect: DropShadow {
                radius: 12
                samples: 25
                color: Scheme.palette.signal.faded(9, 0.7)
                transparentBorder: true
            }
            Behavior on x  {
                NumberAnimation {
                    duration: 200
                }
            }
        }
    }

    statusLine: [
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 7
            height: 7
            radius: 3.5
            color: gate.tone.step9
            Accessible.ignored: true
            layer.enabled: !Theme.increasedContrast
            layer.effect: DropShadow {
                radius: 4
                samples: 9
                color: Scheme.palette.signal.step9
                transparentBorder: true
            }
        },
        Text {
            textFormat: Text.PlainText
            objectName: "statusWord"
            text: model.statusText
            font: HUDType.label
            color: gate.tone.step11
            Accessible.name: text + ", " + gate.detail + (gate.alert ? ", " + gate.alert : "")
        },
        HUDStatusDivider {
        },
        Text {
            textFormat: Text.PlainText
            objectName: "detail"
            text: gate.detail
            font: HUDType.label
            color: Scheme.palette.signal.faded(9, 0.8)
            Accessible.ignored: true
        },
        HUDStatusDivider {
            visible: gate.alert.length > 0
        },
        Text {
            textFormat: Text.PlainText
            objectName: "alert"
            visible: gate.alert.length > 0
            text: gate.alert
            font: HUDType.label
            color: Scheme.palette.warning.step9
            Accessible.ignored: true
        }
    ]

    HUDActionRow {
        anchors.horizontalCenter: parent.horizontalCenter
        visible: gate.showsScanRow
        enabled: gate.canScan
        keyText: qsTr("Space")

        HUDButton {
            objectName: "scanButton"
            text: qsTr("Scan")
            tone: "signal"
            size: 24
            onClicked: gate.scanRequested()
        }
    }

    Text {
        textFormat: Text.PlainText
        anchors.horizontalCenter: parent.horizontalCenter
        visible: gate.showsScanRow && gate.footnote.length > 0
        text: gate.footnote
        font: HUDType.footnote
        color: Scheme.palette.neutral.step11
    }

    SegmentBar {
        objectName: "progressBar"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: !gate.showsScanRow
        width: 520
        fraction: gate.status === "complete" ? 1 : model.fraction
        count: 40
        color: Scheme.palette.signal.step9
        segmentHeight: 8
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        visible: gate.status === "scanning"
        spacing: 28

        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Accessible.role: Accessible.StaticText
            Accessible.name: qsTr("Files") + ", " + model.filesText

            Text {
                textFormat: Text.PlainText
                text: qsTr("Files")
                font: HUDType.label
                color: Scheme.palette.signal.step9
            }
            Text {
                textFormat: Text.PlainText
                objectName: "filesValue"
                text: model.filesText
                font: HUDType.mono(12)
                color: Scheme.palette.signal.step12
            }
        }

        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Accessible.role: Accessible.StaticText
            Accessible.name: qsTr("Elapsed") + ", " + elapsed.text

            Text {
                textFormat: Text.PlainText
                text: qsTr("Elapsed")
                font: HUDType.label
                color: Scheme.palette.signal.step9
            }
            Text {
                textFormat: Text.PlainText
                objectName: "elapsedValue"
                text: elapsed.text
                font: HUDType.mono(12)
                color: Scheme.palette.signal.step12
            }
        }

        T.Button {
            objectName: "stopButton"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Stop")
            Accessible.name: text
            onClicked: gate.stopRequested()
            contentItem: Row {
                spacing: 8
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Stop")
                    font: HUDType.label
                    color: Scheme.palette.signal.step9
                }
                KeyCap {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("esc")
                }
            }
            implicitWidth: contentItem.implicitWidth
            implicitHeight: contentItem.implicitHeight
        }
    }
}
