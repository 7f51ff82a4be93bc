import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Kelvarin.HUD
import Kelvarin.Shell

// The rail's "Update" pill while an update is on offer.
Item {
    id: pill
    objectName: "updatePill"

    property string version
    property bool isDownloaded: false
    readonly property string hint: ShellTexts.updateHint(version, isDownloaded)
    readonly property HUDPalette palette: Theme.darkPalette
    signal activated

    width: 72
    height: 46
    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Update")
    Accessible.description: hint

    RectangularGlow {
        anchors.fill: face
        anchors.topMargin: 3
        anchors.bottomMargin: -3
        glowRadius: 8
        cornerRadius: 12 + glowRadius
        color: pill.palette.accent.faded(9, Theme.increasedContrast ? 0 : 0.35)
    }
    Rectangle {
        id: face
        width: 62
        height: 46
        anchors.centerIn: parent
        radius: 12
        color: pill.palette.accent.step9
        border.width: Theme.increasedContrast ? 1.5 : 0
        border.color: pill.palette.accent.step12
        Column {
            anchors.centerIn: parent
            spacing: 3
            Symbol {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "arrow.down.circle"
                size: 15
                color: pill.palette.accent.onSolid
            }
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Update")
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: pill.palette.accent.onSolid
            }
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: pill.activated()
    }
    ShellToolTip {
        visible: area.containsMouse
        text: pill.hint
    }
}
