import Kelvarin.Settings
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvarin.HUD

// When a project counts as inactive, and the projects never suggested.
SettingsForm {
    id: pane

    required property SettingsModel model
    property QtObject chooser: null

    SettingsHero {
        model: pane.model
        pane: "developer"
    }

    SettingsSection {
        footer: qsTr("Only inactive projects have their build folders and dependencies suggested. Each project can keep its own length on the Developer screen.")

        RowLayout {
            SettingsRowLabel {
                title: qsTr("Inactive after")
                detail: qsTr("Without a change to its files.")
                symbol: "clock.badge.xmark"
                tintName: "category.developer"
                Layout.fillWidth: true
            }
            ComboBox {
                id: daysPicker
                // As wide as its longest choice, so no choice is cut.
                implicitContentWidthPolicy: ComboBox.WidestText
                objectName: "inactivityPicker"
                readonly property var choices: pane.model.store.inactiveDays >= 0 ? pane.model.inactivityChoices() : []
                model: choices.map(days => qsTr("%1 days").arg(days))
                currentIndex: choices.indexOf(pane.model.store.inactiveDays)
                onActivated: index => pane.model.chooseInactiveDays(choices[index])
            }
        }
    }

    FolderListSection {
        objectName: "ignoredProjects"
        header: qsTr("Ignored projects")
        footer: qsTr("Nothing inside these folders is suggested or counted on the Developer screen. The files themselves are never touched.")
        rows: pane.model.store.inactiveDays >= 0 ? pane.model.ignoredProjectRows() : []
        chooser: pane.chooser
        startFolder: pane.model.homeURL
        refusal: pane.model.ignoredProjectRefusal
        onAdd: folders => pane.model.addIgnoredProjects(folders)
        onRemove: row => pane.model.removeIgnoredProjectAt(row)
    }
}
