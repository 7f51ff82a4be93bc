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

            acceptLabel: chooser.acceptLabel
            // Entering a folder chooses it until the user picks one inside. Qt's own dialog (used
            // when the desktop has none) selects a folder inside by itself, and none in an empty
            // folder: the folder entered takes its place, so that a pick of that very folder is
            // seen as one.
            onCurrentFolderChanged: {
                const selected = dialog.selectedFolder.toString();
                const current = dialog.currentFolder.toString();
                if (selected === "" || selected.startsWith(current.endsWith("/") ? current : current + "/"))
                    dialog.selectedFolder = dialog.currentFolder;
            }
            // The folder picked, whether or not this user may read it: what a folder is chosen for
            // decides (a list may name a folder only root reads, a put back may go into a folder
            // the user may write to but not list). Qt's own dialog names a folder whose name is not
            // UTF-8 by a look-alike that may name nothing: whoever takes the folder checks it first.
            onAccepted: chooser.chosen([dialog.selectedFolder])
            onRejected: chooser.cancelled()
        }
    }
}
