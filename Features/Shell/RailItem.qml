import QtQuick
import QtQuick.Controls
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
    readonly property string artState: ShellTexts.railArtState(isSelected, isHovered, activeFocus)
    readonly property var palette: Theme.darkPalette
    signal activated

    width: 72
    height: 62
    activeFocusOnTab: true
    Keys.onSpacePressed: item.activated()
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.checked: isSelected

    Rectangle {
        // selection glow
        visible: item.isSelected
        width: 52; height: 24; radius: 12
        x: (item.width - width) / 2; y: 30
        gradient: Gradient {
            GradientStop { position: 0; color: item.palette.signal.faded(9, 0.5) }
            GradientStop { position: 1; color: item.palette.signal.faded(9, 0) }
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: -1
        Item {
            width: 44; height: 51
            anchors.horizontalCenter: parent.horizontalCenter
            RailBuildingView {
                visible: item.target !== "overview"
                target: item.target
                state: item.artState
            }
            Image {
                visible: item.target === "overview"
                y: 2
                width: 44; height: 44
                source: "qrc:/Kelvarin/Shell/assets/RailLogo.svg"
                sourceSize: Qt.size(88, 88)
                smooth: true
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 70
            height: 12
            horizontalAlignment: Text.AlignHCenter
            text: item.title
            font.pixelSize: 10
            font.weight: item.isSelected ? Font.DemiBold : Font.Medium
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 8
            color: item.isSelected ? item.palette.signal.step11
                 : (item.isHovered || item.activeFocus) ? item.palette.neutral.step12 : item.palette.neutral.step11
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
    ShellToolTip {
        visible: area.containsMouse
        text: item.tooltip
    }
}
