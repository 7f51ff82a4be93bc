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

    // Opens over `over` the first time and whenever it was closed, whole inside the free area of the
    // screen; left where it is while it shows.
    function openOver(over) {
        if (!visible)
            WindowPlacement.placeOver(window, over);
        show();
        raise();
        requestActivate();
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
