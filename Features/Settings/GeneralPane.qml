import Kelvarin.Settings
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvarin.HUD

// Version, size units, updates, crash reports and the reset of the settings.
SettingsForm {
    id: pane

    required property SettingsModel model
    // The updater and crash reporter, handed down by the window; none leaves their rows off.
    property QtObject updater: null
    property QtObject crashReporter: null
    property bool confirmsReset: false

    SettingsHero {
        model: pane.model
        pane: "general"
        detail: pane.model.versionText()
    }

    SettingsSection {
        RowLayout {
            SettingsRowLabel {
                objectName: "sizesLabel"
                title: qsTr("Sizes")
                detail: pane.model.sizes.binary ? qsTr("1 GiB is 1,024 MiB.") : qsTr("1 GB is 1,000 MB.")
                symbol: "ruler"
                tintName: "category.media"
                Layout.fillWidth: true
            }
            ComboBox {
                // As wide as its longest choice, so no choice is cut.
                implicitContentWidthPolicy: ComboBox.WidestText
                objectName: "sizesPicker"
                model: [qsTr("Decimal, like Finder"), qsTr("Binary")]
                currentIndex: pane.model.sizes.binary ? 1 : 0
                onActivated: index => pane.model.chooseUnits(index === 1)
            }
        }
    }

    UpdatesSection {
        model: pane.model
        updater: pane.updater
        visible: pane.updater !== null && pane.updater.isRunning
    }

    SettingsSection {
        header: qsTr("Crash reports")
        footer: qsTr("Only what crashed and the app's version. Never your files or folders.")

        RowLayout {
            SettingsRowLabel {
                title: qsTr("Send crash reports")
                detail: qsTr("After a crash, at the next launch")
                symbol: "exclamationmark.bubble"
                tintName: "warning.11"
                Layout.fillWidth: true
            }
            Switch {
                objectName: "crashSwitch"
                checked: pane.crashReporter ? pane.crashReporter.sendsReports : false
                onToggled: if (pane.crashReporter)
                    pane.crashReporter.sendsReports = checked
            }
        }
    }

    SettingsSection {
        footer: qsTr("Back to the defaults. Your files, the history, Review, ignored folders and the Developer settings stay.")

        RowLayout {
            SettingsRowLabel {
                title: qsTr("Reset Settings")
                symbol: "arrow.counterclockwise"
                tintName: "neutral.12"
                Layout.fillWidth: true
            }
            Button {
                objectName: "resetButton"
                text: qsTr("Reset…")
                onClicked: pane.confirmsReset = true
            }
        }
    }

    SettingsAlert {
        objectName: "resetAlert"
        shown: pane.confirmsReset
        title: qsTr("Reset Settings?")
        message: qsTr("Sizes are shown in decimal units, the startup disk opens at launch and history is kept for 90 days again. Your files, the history, Review, ignored folders and the Developer settings stay as they are.")
        actionText: qsTr("Reset")
        onConfirmed: pane.model.reset()
        onDismissed: pane.confirmsReset = false
    }
}
