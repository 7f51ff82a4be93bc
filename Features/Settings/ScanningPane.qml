import Kelvarin.Settings
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvarin.HUD

// Which disk is selected at launch, and the folders nothing is ever suggested in.
SettingsForm {
    id: pane

    required property SettingsModel model
    property QtObject chooser: null

    SettingsHero {
        model: pane.model
        pane: "scanning"
    }

    SettingsSection {
        footer: qsTr("Only selected: nothing is scanned until you press Scan.")

        RowLayout {
            SettingsRowLabel {
                objectName: "launchDiskLabel"
                title: qsTr("Disk at launch")
                detail: pane.model.store.launchesLastUsedDisk !== undefined ? pane.model.launchDiskDetail() : ""
                symbol: "externaldrive"
                tintName: "category.documents"
                Layout.fillWidth: true
            }
            ComboBox {
                // As wide as its longest choice, so no choice is cut.
                implicitContentWidthPolicy: ComboBox.WidestText
                objectName: "launchDiskPicker"
                model: [qsTr("Startup disk"), qsTr("Last used disk")]
                currentIndex: pane.model.store.launchesLastUsedDisk ? 1 : 0
                onActivated: index => pane.model.chooseLaunchDisk(index === 1)
            }
        }
    }

    FolderListSection {
        objectName: "ignoredFolders"
        header: qsTr("Ignored folders")
        footer: qsTr("Still scanned and counted, but nothing in them is suggested or can be added to Review.")
        rows: pane.model.store.ignoredFolders !== undefined ? pane.model.ignoredFolderRows() : []
        chooser: pane.chooser
        startFolder: pane.model.homeURL
        refusal: pane.model.ignoredFolderRefusal
        onAdd: folders => pane.model.addIgnoredFolders(folders)
        onRemove: row => pane.model.removeIgnoredFolderAt(row)
    }
}
