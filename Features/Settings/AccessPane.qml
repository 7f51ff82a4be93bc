import Kelvarin.Settings
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvarin.HUD

// Whether the scan can read everything. Checked as the pane comes on screen and at each activation.
SettingsForm {
    id: pane

    required property SettingsModel model
    // Folders the last scan of the startup disk could not read; -1 before a scan.
    property int unreadFolders: -1
    property AccessProbe probe: AccessProbe {
    }

    readonly property var protectedPlaces: [{
            "title": qsTr("Mail"),
            "symbol": "envelope.fill",
            "tint": "category.applications"
        }, {
            "title": qsTr("Messages"),
            "symbol": "message.fill",
            "tint": "success.11"
        }, {
            "title": qsTr("Safari"),
            "symbol": "safari.fill",
            "tint": "category.applications"
        }, {
            "title": qsTr("Time Machine"),
            "symbol": "clock.arrow.circlepath",
            "tint": "accent.11"
        }]

    Component.onCompleted: pane.probe.check()

    SettingsHero {
        model: pane.model
        pane: "access"
    }

    SettingsSection {
        objectName: "accessSection"
        // Scans run with the user's own rights: what the folders of other users and of the system
        // hold is not counted, and no switch here changes that.
        footer: pane.probe.granted && pane.unreadFolders > 0 ? qsTr("They belong to other users or to the system. Scans run with your own rights, so what is in them is not counted.") : ""

        RowLayout {
            SettingsRowLabel {
                objectName: "accessLabel"
                title: qsTr("Full Disk Access")
                detail: pane.model.accessDetail(!pane.probe.checked || pane.probe.granted, pane.unreadFolders)
                symbol: "lock.shield.fill"
                tintName: "category.applications"
                Layout.fillWidth: true
            }
            RowLayout {
                spacing: 10
                RowLayout {
                    objectName: "accessStatus"
                    visible: pane.probe.checked
                    spacing: 5
                    Rectangle {
                        width: 8
                        height: 8
                        radius: 4
                        objectName: "accessDot"
                        color: pane.model.accessComplete(pane.probe.granted, pane.unreadFolders) ? Theme.palette.success.step9 : Theme.palette.warning.step9
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "accessWord"
                        text: pane.model.accessWord(pane.probe.granted, pane.unreadFolders)
                        color: Theme.palette.neutral.step11
                        font.pixelSize: 13
                    }
                }
                Button {
                    objectName: "accessButton"
                    text: pane.probe.checked && pane.probe.granted ? qsTr("Open System Settings…") : qsTr("Turn On…")
                    // There is no settings page to open on Linux, so no button either.
                    visible: pane.probe.canOpenSettings
                }
            }
        }
    }

    SettingsSection {
        objectName: "protectedPlaces"
        visible: pane.probe.checked && !pane.probe.granted
        header: qsTr("Not scanned without it")
        footer: qsTr("KELVARIN only reads these folders and never moves anything without Review.")

        Repeater {
            model: pane.protectedPlaces
            RowLayout {
                id: place
                required property var modelData
                SettingsRowLabel {
                    title: place.modelData.title
                    symbol: place.modelData.symbol
                    tintName: place.modelData.tint
                    Layout.fillWidth: true
                }
                Symbol {
                    name: "lock.fill"
                    size: 11
                    color: Theme.palette.neutral.step11
                }
                Text {
                    textFormat: Text.PlainText
                    text: qsTr("Locked")
                    color: Theme.palette.neutral.step11
                    font.pixelSize: 13
                }
            }
        }
    }
}
