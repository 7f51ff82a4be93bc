import Kelvarin.Settings
import QtQuick
import QtQuick.Dialogs

// The Linux form of the folder chooser: the toolkit's folder dialog, one folder per dialog.
// Any object with `choose()` and a `chosen(list of urls)` signal can stand in for it.
Item {
    id: chooser

    // Where the dialog opens and its button's text.
    property url startFolder
    property string acceptLabel: qsTr("Add")

    signal chosen(var folders)

    function choose() { dialog.open() }

    FolderDialog {
        id: dialog
        acceptLabel: chooser.acceptLabel
        currentFolder: chooser.startFolder
        onAccepted: chooser.chosen([dialog.selectedFolder])
    }
}
