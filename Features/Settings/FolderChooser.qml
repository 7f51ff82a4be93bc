pragma ComponentBehavior: Bound

import Kelvarin.Settings
import QtQuick
import QtQuick.Dialogs

// The Linux form of the folder chooser: the toolkit's folder dialog, one folder per dialog.
// Any object with `choose()` and a `chosen(list of urls)` signal can stand in for it.
Item {
    id: chooser

    // The button that confirms, and where the dialog opens (empty: wherever it starts itself).
    property string acceptLabel: qsTr("Add")
    property url startFolder
    // The dialog of the last `choose()`, null before the first.
    property FolderDialog dialog: null
    // Whether the dialog shows; it stays false when the toolkit cannot make one.
    readonly property bool isOpen: dialog !== null && dialog.visible
    signal chosen(var folders)
    signal cancelled

    // A new dialog each time: the toolkit's dialog goes to its start folder only when first shown.
    function choose() {
        if (chooser.dialog !== null)
            chooser.dialog.destroy();
        const start = chooser.startFolder.toString() !== "" ? {
            "currentFolder": chooser.startFolder
        } : {};
        chooser.dialog = dialogComponent.createObject(chooser, start);
        chooser.dialog.open();
    }

    Component {
        id: dialogComponent

        FolderDialog {
            id: dialog

            // What the dialog selected by itself on entering a folder. Qt's own dialog (used when
            // the desktop has none) selects the first folder it lists; accepting that unchanged
            // chooses the folder shown, as the desktop's dialog does with nothing selected.
            property string automaticSelection: ""

            acceptLabel: chooser.acceptLabel
            onCurrentFolderChanged: {
                dialog.automaticSelection = dialog.selectedFolder.toString();
                // An empty folder leaves Qt's own dialog with nothing to accept.
                if (dialog.automaticSelection === "")
                    dialog.selectedFolder = dialog.currentFolder;
            }
            onAccepted: {
                const chosen = dialog.selectedFolder.toString() === dialog.automaticSelection ? dialog.currentFolder : dialog.selectedFolder;
                chooser.chosen([chosen]);
            }
            onRejected: chooser.cancelled()
        }
    }
}
