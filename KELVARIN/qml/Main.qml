pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kelvarin
import Kelvarin.HUD
import Kelvarin.Review
import Kelvarin.Shell
import Kelvarin.Updates

ApplicationWindow {
    id: mainWindow
    objectName: "mainWindow"
    visible: true
    // Within the screen's free area: a smaller screen, or one with panels, shows the whole window.
    width: bralvikApp.openingWidth
    height: bralvikApp.openingHeight
    // Taller while an update is offered, for the rail's pill; no minimum width.
    minimumWidth: 0
    minimumHeight: updater && updater.hasOffer ? 732 : 682
    title: bralvikApp.displayName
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

    // The application entry and the root of the shared models, handed in when the window loads.
    required property BralvikApp bralvikApp
    required property RootView rootView
    // The process's updater; window tests hand in their own.
    property var updater: AppUpdater
    // The process's one Review store; window tests hand in their own.
    property ReviewStore reviewStore: ReviewStore

    // The standard items plus the two the application adds: About and "Check for Updates…",
    // the latter only while the updater runs. No menu bar: under the window manager's title bar a
    // strip holding one menu named after the application read as a second title. F10 opens the
    // menu where the pointer is; Ctrl+, and Ctrl+Q work without it.
    Menu {
        id: applicationMenu
        objectName: "applicationMenu"
        title: mainWindow.bralvikApp.displayName
        Action {
            objectName: "aboutAction"
            text: qsTr("About %1").arg(mainWindow.bralvikApp.displayName)
            onTriggered: aboutDialog.open()
        }
        MenuSeparator {
        }
        Action {
            objectName: "settingsAction"
            text: qsTr("Settings…")
            onTriggered: mainWindow.openSettings()
        }
        MenuSeparator {
        }
        Action {
            objectName: "quitAction"
            text: qsTr("Quit %1").arg(mainWindow.bralvikApp.displayName)
            onTriggered: Qt.quit()
        }
    }
    Shortcut {
        objectName: "menuShortcut"
        sequence: "F10"
        onActivated: applicationMenu.popup()
    }
    Shortcut {
        objectName: "settingsShortcut"
        sequence: "Ctrl+,"
        onActivated: mainWindow.openSettings()
    }
    // From the Settings window and the About dialog too, as a desktop's Quit does.
    Shortcut {
        objectName: "quitShortcut"
        sequence: StandardKey.Quit
        context: Qt.ApplicationShortcut
        onActivated: Qt.quit()
    }

    Instantiator {
        model: mainWindow.updater && mainWindow.updater.isRunning ? 1 : 0
        delegate: Action {
            objectName: "checkForUpdatesAction"
            text: qsTr("Check for Updates…")
            onTriggered: mainWindow.updater.checkForUpdates()
        }
        onObjectAdded: (index, action) => applicationMenu.insertAction(1, action)
        onObjectRemoved: (index, action) => applicationMenu.removeAction(action)
    }

    // Settings opened from the menu or from the rail is always this one window.
    function openSettings() {
        settingsWindow.openOver(mainWindow);
    }

    KeyDispatcher {
        window: mainWindow
    }

    SettingsWindow {
        id: settingsWindow
        objectName: "settingsWindow"
        unreadFolders: mainWindow.rootView && mainWindow.rootView.sessions ? mainWindow.rootView.sessions.startup.unreadFolders : -1
    }

    // A downloaded update relaunches only when the person says so, from the pill, the menu or Settings.
    RelaunchQuestion {
        updater: mainWindow.updater
    }

    AboutDialog {
        id: aboutDialog
        displayName: mainWindow.bralvikApp.displayName
        version: mainWindow.bralvikApp.version
    }

    ShellFrame {
        objectName: "rootView"
        anchors.fill: parent
        rootView: mainWindow.rootView
        updater: mainWindow.updater
        crashReporter: CrashReporter
        reviewStore: mainWindow.reviewStore
        onOpenSettings: mainWindow.openSettings()
    }
}
