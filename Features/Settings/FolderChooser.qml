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
    // Whether the dialog shows; it stays false when the toolkit cannot make one.
    readonly property bool isOpen: dialog.visible
    signal chosen(var folders)
    signal cancelled

    // The dialog opens showing the start folder with nothing inside it selected, so accepting at
    // once chooses the start folder itself, never the first folder listed in it.
    function choose() {
        if (chooser.startFolder.toString() !== "") {
            dialog.currentFolder = chooser.startFolder;
            dialog.selectedFolder = chooser.startFolder;
        }
        dialog.open();
    }

    FolderDialog {
        id: dialog
        acceptLabel: chooser.acceptLabel
        onAccepted: chooser.chosen([dialog.selectedFolder])
        onRejected: chooser.cancelled()
    }
}
