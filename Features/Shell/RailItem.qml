pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Qt5Compat.GraphicalEffects as Effects
import Kelvarin.HUD
import Kelvarin.Shell

// One rail item: the target's building (the logo for the Overview) over its title.
Item {
    id: item

    property string target // a section's case name, or "settings"
    property string title
    property bool isSelected: false
    property string tooltip
    readonly property bool isHovered: area.containsMouse
    onIsHoveredChanged: building.wake()
    readonly property string artState: ShellTexts.railArtState(isSelected, isHovered, activeFocus)
    readonly property HUDPalette palette: Theme.darkPalette
    signal activated

    width: 72
    height: 62
    activeFocusOnTab: true
    Keys.onSpacePressed: item.activated()
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.checked: isSelected

    // The selection glow: an ellipse 52 × 24 behind the art, 30 points below its top, filled
    // with the signal colour fading out from its centre.
    Shape {
        objectName: "selectionGlow"
        visible: item.isSelected
        width: 52
        height: 24
        x: (item.width - width) / 2
        y: 30
        Accessible.ignored: true
        ShapePath {
            strokeWidth: -1
            fillGradient: RadialGradient {
                centerX: 26
                centerY: 12
                centerRadius: 26
                focalX: 26
                focalY: 12
                GradientStop {
                    position: 0
                    color: item.palette.signal.faded(9, 0.5)
                }
                GradientStop {
                    position: 1
                    color: item.palette.signal.faded(9, 0)
                }
            }
            PathAngleArc {
                centerX: 26
                centerY: 12
                radiusX: 26
                radiusY: 12
                startAngle: 0
                sweepAngle: 360
            }
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: -1
        Item {
            width: 44
            height: 51
            anchors.horizontalCenter: parent.horizontalCenter
            RailBuildingView {
                id: building
                objectName: "railBuilding"
                visible: item.target !== "overview"
                target: item.target
                state: item.artState
                // Its glow: none asleep, stronger when hovered, strongest selected; never with
                // increased contrast.
                readonly property real shadowOpacity: Theme.increasedContrast ? 0 : item.artState === "selected" ? 0.7 : item.artState === "hover" ? 0.45 : 0
                layer.enabled: visible && shadowOpacity > 0
                layer.effect: Effects.DropShadow {
                    horizontalOffset: 0
                    verticalOffset: 0
                    radius: item.isSelected ? 5 : 3
                    samples: 2 * radius + 1
                    color: item.palette.signal.faded(9, building.shadowOpacity)
                    transparentBorder: true
                }
            }
            RailLogo {
                visible: item.target === "overview"
                isSelected: item.isSelected
            }
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            width: 70
            height: 12
            horizontalAlignment: Text.AlignHCenter
            text: item.title
            font.pixelSize: 10
            font.weight: item.isSelected ? Font.DemiBold : Font.Medium
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 8
            color: item.isSelected ? item.palette.signal.step11 : (item.isHovered || item.activeFocus) ? item.palette.neutral.step12 : item.palette.neutral.step11
        }
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: -2
        radius: 10
        color: "transparent"
        border.width: item.activeFocus ? 2 : 0
        border.color: item.palette.signal.step9
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: item.activated()
    }
    // Beside the item, not above it: a tooltip over the item above took that item's pointer, so
    // it stayed while the pointer moved on.
    ShellToolTip {
        objectName: "railToolTip"
        x: item.width + 8
        y: (item.height - height) / 2
        visible: area.containsMouse
        text: item.tooltip
    }
}
