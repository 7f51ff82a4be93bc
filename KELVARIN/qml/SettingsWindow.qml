import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Settings
import Kelvarin.Updates

ApplicationWindow {
    id: window
    objectName: "settingsWindowRoot"
    // Folders the last scan of the startup disk could not read; -1 before a scan.
    property int unreadFolders: -1
    visible: false
    width: settingsView.idealWidth
    height: settingsView.idealHeight
    minimumWidth: settingsView.minimumWidth
    minimumHeight: settingsView.minimumHeight
    title: settingsView.model.paneTitle
    // The menu bar, dialogs and ordinary controls take the kit's colours of the current scheme.
    palette: Theme.dark ? darkControls : lightControls
    ControlPalette {
        id: lightControls
        ramps: Theme.lightPalette
    }
    ControlPalette {
        id: darkControls
        ramps: Theme.darkPalette
    }

    SettingsView {
        id: settingsView
        objectName: "settingsView"
        anchors.fill: parent
        updater: AppUpdater
        crashReporter: CrashReporter
        unreadFolders: window.unreadFolders
    }
}
