import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ApplicationWindow {
    id: mainWindow
    objectName: "mainWindow"
    visible: true
    width: 1200
    height: 780
    minimumWidth: 900
    minimumHeight: 600
    title: bralvikApp.displayName

    // The standard items plus the two the application adds: About and "Check for Updates…".
    menuBar: MenuBar {
        objectName: "menuBar"
        Menu {
            objectName: "applicationMenu"
            title: bralvikApp.displayName
            Action {
                objectName: "aboutAction"
                text: qsTr("About %1").arg(bralvikApp.displayName)
                onTriggered: aboutDialog.open()
            }
            Action {
                objectName: "checkForUpdatesAction"
                text: qsTr("Check for Updates…")
                enabled: false
            }
            MenuSeparator {}
            Action {
                objectName: "settingsAction"
                text: qsTr("Settings…")
                shortcut: "Ctrl+,"
                onTriggered: mainWindow.openSettings()
            }
            MenuSeparator {}
            Action {
                objectName: "quitAction"
                text: qsTr("Quit %1").arg(bralvikApp.displayName)
                shortcut: StandardKey.Quit
                onTriggered: Qt.quit()
            }
        }
    }

    // Settings opened from the menu or from the rail is always this one window.
    function openSettings() {
        settingsWindow.show()
        settingsWindow.raise()
        settingsWindow.requestActivate()
    }

    SettingsWindow {
        id: settingsWindow
        objectName: "settingsWindow"
    }

    Dialog {
        id: aboutDialog
        objectName: "aboutDialog"
        anchors.centerIn: parent
        modal: true
        title: bralvikApp.displayName
        standardButtons: Dialog.Ok
        Label {
            text: qsTr("Version %1").arg(bralvikApp.version)
        }
    }

    Rectangle {
        objectName: "rootView"
        anchors.fill: parent
        color: palette.window
        Label {
            anchors.centerIn: parent
            text: bralvikApp.displayName
            font.pixelSize: 28
            font.weight: Font.DemiBold
            opacity: 0.6
        }
    }
}
