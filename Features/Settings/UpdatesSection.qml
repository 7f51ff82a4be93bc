import Kelvarin.Settings
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvarin.HUD
import Kelvarin.Updates

// Daily checks, automatic installs and where the updater stands, with the one action that fits.
SettingsSection {
    id: section

    required property SettingsModel model

    // An offer decides first, whatever the activity; then the activity.
    readonly property string status: AppUpdater.hasOffer
        ? (AppUpdater.offerIsDownloaded ? "ready" : "available")
        : AppUpdater.activity === "downloading" ? "downloading"
        : AppUpdater.activity === "checking" ? "checking"
        : AppUpdater.activity === "failed" ? "failed"
        : AppUpdater.checksAutomatically ? "upToDate" : "notChecking"
    readonly property string checkedLine: section.model.checkedText(AppUpdater.lastCheck)

    readonly property var statusRows: ({
        ready: { title: qsTr("KELVARIN %1 is ready").arg(AppUpdater.offerVersion), detail: qsTr("Installs when you quit"),
                 symbol: "arrow.down.circle.fill", tint: "accent.11", button: qsTr("Update…") },
        available: { title: qsTr("KELVARIN %1 is available").arg(AppUpdater.offerVersion), detail: "",
                     symbol: "arrow.down.circle.fill", tint: "accent.11", button: qsTr("Update…") },
        downloading: { title: qsTr("Downloading %1").arg(AppUpdater.downloadingVersion), detail: "", symbol: "", tint: "", button: "" },
        checking: { title: qsTr("Checking…"), detail: "", symbol: "", tint: "", button: "" },
        failed: { title: qsTr("Couldn't check"), detail: qsTr("Tries again tomorrow"),
                  symbol: "exclamationmark.triangle.fill", tint: "warning.11", button: qsTr("Try Again") },
        upToDate: { title: qsTr("Up to date"), detail: section.checkedLine,
                    symbol: "checkmark.circle.fill", tint: "success.11", button: qsTr("Check Now") },
        notChecking: { title: qsTr("Not checking"), detail: section.checkedLine,
                       symbol: "pause.circle", tint: "neutral.11", button: qsTr("Check Now") }
    })
    readonly property var row: statusRows[status]

    header: qsTr("Updates")
    footer: qsTr("Only the app's version is sent. Nothing about your files.")

    RowLayout {
        SettingsRowLabel {
            title: qsTr("Check for updates")
            detail: qsTr("Every day")
            symbol: "arrow.triangle.2.circlepath"
            tintName: "accent.11"
            Layout.fillWidth: true
        }
        Switch {
            objectName: "checksSwitch"
            checked: AppUpdater.checksAutomatically
            onToggled: AppUpdater.setChecksAutomatically(checked)
        }
    }
    RowLayout {
        SettingsRowLabel {
            title: qsTr("Download and install automatically")
            detail: qsTr("Installs when you quit KELVARIN")
            symbol: "arrow.down.circle"
            tintName: "accent.11"
            Layout.fillWidth: true
        }
        Switch {
            objectName: "downloadsSwitch"
            enabled: AppUpdater.checksAutomatically
            checked: AppUpdater.downloadsAutomatically
            onToggled: AppUpdater.setDownloadsAutomatically(checked)
        }
    }
    RowLayout {
        objectName: "statusRow"
        BusyIndicator {
            visible: section.row.symbol.length === 0
            running: visible
            implicitWidth: 24
            implicitHeight: 24
        }
        SettingsRowLabel {
            title: section.row.title
            detail: section.row.detail
            symbol: section.row.symbol
            tintName: section.row.tint
            visible: section.row.symbol.length > 0
            Layout.fillWidth: true
        }
        Text {
            visible: section.row.symbol.length === 0
            text: section.row.title
            color: Theme.palette.neutral.step12
            font.pixelSize: 13
            Layout.fillWidth: true
        }
        Button {
            objectName: "statusButton"
            visible: section.row.button.length > 0
            text: section.row.button
            highlighted: section.status === "ready" || section.status === "available"
            onClicked: AppUpdater.checkForUpdates()
        }
    }
}
