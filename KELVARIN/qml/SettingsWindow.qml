import QtQuick
import QtQuick.Controls
import Kelvarin.Settings
import Kelvarin.Updates

ApplicationWindow {
    id: window
    objectName: "settingsWindowRoot"
    visible: false
    width: settingsView.idealWidth
    height: settingsView.idealHeight
    minimumWidth: settingsView.minimumWidth
    minimumHeight: settingsView.minimumHeight
    title: settingsView.model.paneTitle

    SettingsView {
        id: settingsView
        objectName: "settingsView"
        anchors.fill: parent
        updater: AppUpdater
        crashReporter: CrashReporter
    }
}
