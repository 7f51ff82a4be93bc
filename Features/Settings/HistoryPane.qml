import Kelvarin.Settings
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvarin.HUD

// What the cleanup history holds, how long it keeps finished cleanups, and clearing it.
SettingsForm {
    id: pane

    required property SettingsModel model
    property bool confirmsClear: false

    Component.onCompleted: pane.model.refresh()
    // The Settings window is made hidden at launch: the history is read again whenever it shows.
    Connections {
        target: pane.Window.window
        function onVisibleChanged() {
            if (pane.Window.window.visible)
                pane.model.refresh();
        }
    }

    SettingsHero {
        model: pane.model
        pane: "history"
    }

    SettingsSection {
        objectName: "summarySection"
        // Placeholder shapes stand in for the values until the first summary arrives.
        opacity: pane.model.hasSummary ? 1 : 0.45

        RowLayout {
            SettingsRowLabel {
                title: qsTr("Can be put back")
                detail: pane.model.hasSummary ? pane.model.inTrashText : " "
                symbol: "arrow.uturn.backward"
                tintName: "accent.11"
                Layout.fillWidth: true
            }
            ValueText {
                objectName: "restorableValue"
                text: pane.model.restorableText
                color: Theme.palette.accent.step11
            }
        }
        RowLayout {
            SettingsRowLabel {
                title: qsTr("Cleanups remembered")
                symbol: "clock"
                tintName: "neutral.12"
                Layout.fillWidth: true
            }
            ValueText {
                objectName: "cleanupsValue"
                text: pane.model.cleanupsText
            }
        }
        RowLayout {
            SettingsRowLabel {
                title: qsTr("Oldest cleanup")
                symbol: "calendar"
                tintName: "category.documents"
                Layout.fillWidth: true
            }
            ValueText {
                objectName: "oldestValue"
                text: pane.model.oldestText
            }
        }
    }

    SettingsSection {
        footer: qsTr("Older cleanups are forgotten when Recovery opens. Cleanups with items still in the Trash are always kept.")

        RowLayout {
            SettingsRowLabel {
                title: qsTr("Keep history for")
                symbol: "hourglass"
                tintName: "category.system"
                Layout.fillWidth: true
            }
            ComboBox {
                id: retentionPicker
                // As wide as its longest choice, so no choice is cut.
                implicitContentWidthPolicy: ComboBox.WidestText
                objectName: "retentionPicker"
                textRole: "text"
                valueRole: "days"
                model: [{
                        "text": qsTr("30 days"),
                        "days": 30
                    }, {
                        "text": qsTr("90 days"),
                        "days": 90
                    }, {
                        "text": qsTr("180 days"),
                        "days": 180
                    }, {
                        "text": qsTr("1 year"),
                        "days": 365
                    }, {
                        "text": qsTr("Forever"),
                        "days": -1
                    }]
                // Computed from the list itself: indexOfValue is not re-evaluated once the model arrives.
                currentIndex: model.findIndex(choice => choice.days === pane.model.retentionDays)
                onActivated: pane.model.chooseRetention(currentValue)
            }
        }
    }

    SettingsSection {
        footer: qsTr("Forgets cleanups that are no longer in the Trash. Files are never touched.")
        footerItems: [
            RowLayout {
                objectName: "failureLabel"
                visible: pane.model.hasFailure
                spacing: 6
                Symbol {
                    name: "exclamationmark.triangle"
                    size: 12
                    color: Theme.palette.warning.step11
                }
                Text {
                    textFormat: Text.PlainText
                    text: pane.model.failure
                    color: Theme.palette.warning.step11
                    font.pixelSize: 11
                    wrapMode: Text.WordWrap
                    Layout.fillWidth: true
                }
            }
        ]

        RowLayout {
            SettingsRowLabel {
                title: qsTr("Clear History")
                symbol: "eraser"
                tintName: "warning.11"
                Layout.fillWidth: true
            }
            Button {
                objectName: "clearButton"
                text: qsTr("Clear…")
                enabled: pane.model.canClear
                onClicked: pane.confirmsClear = true
            }
        }
    }

    SettingsAlert {
        objectName: "clearAlert"
        shown: pane.confirmsClear
        title: qsTr("Clear the cleanup history?")
        message: pane.model.clearMessage
        actionText: qsTr("Clear History")
        onConfirmed: pane.model.clear()
        onDismissed: pane.confirmsClear = false
    }
}
