pragma ComponentBehavior: Bound

import Kelvarin.Settings
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvarin.HUD

// A list of folders with a remove button per row and "Add Folder…". It shows the rows it is given
// and reports choices through `add` (the chosen folder URLs) and `remove` (a row index); `refusal`
// says why the last folder chosen was not added.
SettingsSection {
    id: section

    property var rows: []
    property string refusal
    // Where the folder dialog opens.
    property url startFolder
    // Tests and previews pass their own; the folder dialog otherwise.
    property QtObject chooser: null
    readonly property QtObject effectiveChooser: chooser ? chooser : defaultChooser

    signal add(var folders)
    signal remove(int row)

    FolderChooser {
        id: defaultChooser

        objectName: "defaultFolderChooser"
        startFolder: section.startFolder
    }

    Connections {
        target: section.effectiveChooser
        function onChosen(folders) {
            section.add(folders);
        }
    }

    Text {
        textFormat: Text.PlainText
        objectName: "noFolders"
        visible: section.rows.length === 0
        text: qsTr("No folders")
        color: Theme.palette.neutral.step11
        font.pixelSize: 13
        Layout.fillWidth: true
    }

    Repeater {
        model: section.rows

        RowLayout {
            id: folderRow
            required property var modelData
            required property int index
            objectName: "folderRow"
            Layout.fillWidth: true

            SettingsRowLabel {
                title: folderRow.modelData.title
                detail: folderRow.modelData.detail
                symbol: "folder.fill"
                tintName: "category.documents"
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "removeFolder"
                flat: true
                ToolTip.text: qsTr("Remove")
                ToolTip.visible: hovered
                Accessible.name: qsTr("Remove %1").arg(folderRow.modelData.title)
                contentItem: Symbol {
                    name: "minus.circle.fill"
                    size: 16
                    color: Theme.palette.neutral.step11
                }
                onClicked: section.remove(folderRow.index)
            }
        }
    }

    Text {
        textFormat: Text.PlainText
        objectName: "folderRefusal"
        visible: section.refusal !== ""
        text: section.refusal
        wrapMode: Text.WordWrap
        color: Theme.palette.warning.step11
        font.pixelSize: 13
        Layout.fillWidth: true
    }

    RowLayout {
        Item {
            Layout.fillWidth: true
        }
        Button {
            objectName: "addFolder"
            text: qsTr("Add Folder…")
            onClicked: section.effectiveChooser.choose()
        }
    }
}
