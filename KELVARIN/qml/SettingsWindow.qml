import QtQuick
import QtQuick.Controls

ApplicationWindow {
    objectName: "settingsWindowRoot"
    visible: false
    width: 640
    height: 460
    title: qsTr("Settings")

    Rectangle {
        objectName: "settingsView"
        anchors.fill: parent
        color: palette.window
    }
}
