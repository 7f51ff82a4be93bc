import Kelvarin.Settings
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvarin.HUD

// Daily checks, automatic installs and where the updater stands, with the one action that fits.
SettingsSection {
    id: section

    required property SettingsModel model
    // The application's updater, handed down by the window; none in a window that updates nothing.
    required property QtObject updater

    // An offer decides first, whatever the activity; then the activity.
    readonly property string status: !updater ? "notChecking" : updater.hasOffer ? (updater.offerIsDownloaded ? "ready" : "available") : updater.activity === "downloading" ? "downloading" : updater.activity === "checking" ? "checking" : updater.activity === "failed" ? "failed" : updater.checksAutomatically ? "upToDate" : "notChecking"
    readonly property string checkedLine: updater ? section.model.checkedText(updater.lastCheck) : ""
    readonly property string offerVersion: updater ? updater.offerVersion : ""

    readonly property var statusRows: ({
            "ready": {
                "title": qsTr("KELVARIN %1 is ready").arg(section.offerVersion),
                "detail": qsTr("Installs when you quit"),
                "symbol": "arrow.down.circle.fill",
                "tint": "accent.11",
                "symbolLabel": qsTr("Update ready"),
                "button": qsTr("Update…")
            },
            "available": {
                "title": qsTr("KELVARIN %1 is available").arg(section.offerVersion),
                "detail": "",
                "symbol": "arrow.down.circle.fill",
                "tint": "accent.11",
                "symbolLabel": qsTr("Update ready"),
                "button": qsTr("Update…")
            },
            "downloading": {
                "title": qsTr("Downloading %1").arg((section.updater ? section.updater.downloadingVersion : "")),
                "detail": "",
                "symbol": "",
                "tint": "",
                "symbolLabel": "",
                "button": ""
            },
            "checking": {
                "title": qsTr("Checking…"),
                "detail": "",
                "symbol": "",
                "tint": "",
                "symbolLabel": "",
                "button": ""
            },
            "failed": {
                "title": qsTr("Couldn't check"),
                "detail": qsTr("Tries again tomorrow"),
                "symbol": "exclamationmark.triangle.fill",
                "tint": "warning.11",
                "symbolLabel": qsTr("Could not check"),
                "button": qsTr("Try Again")
            },
            "upToDate": {
                "title": qsTr("Up to date"),
                "detail": section.checkedLine,
                "symbol": "checkmark.circle.fill",
                "tint": "success.11",
                "symbolLabel": qsTr("Up to date"),
                "button": qsTr("Check Now")
            },
            "notChecking": {
                "title": qsTr("Not checking"),
                "detail": section.checkedLine,
                "symbol": "pause.circle",
                "tint": "neutral.11",
                "symbolLabel": qsTr("Not checking"),
                "button": qsTr("Check Now")
            }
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
            checked: section.updater ? section.updater.checksAutomatically : false
            onToggled: section.updater.setChecksAutomatically(checked)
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
            enabled: section.updater ? section.updater.checksAutomatically : false
            checked: section.updater ? section.updater.downloadsAutomatically : false
            onToggled: section.updater.setDownloadsAutomatically(checked)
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
            symbolLabel: section.row.symbolLabel
            visible: section.row.symbol.length > 0
            Layout.fillWidth: true
        }
        Text {
            textFormat: Text.PlainText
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
            onClicked: section.updater.checkForUpdates()
        }
    }
}
