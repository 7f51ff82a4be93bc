pragma ComponentBehavior: Bound

import Kelvarin.HUD
import Kelvarin.Settings
import QtQuick
import QtQuick.Controls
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
    // From the dialog's answer until the folder is known to be readable, or refused.
    property bool isChecking: false
    // Whether the chooser has the user's attention: its dialog, the check of its answer or the
    // refusal; it stays false when the toolkit cannot make a dialog.
    readonly property bool isOpen: (dialog !== null && dialog.visible) || isChecking || refusal.visible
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

    // The folder chosen is the folder picked, whether it can be read is asked off the main thread,
    // and one that cannot be read is refused, never replaced by the folder around it.
    ReadableFolder {
        id: readable

        objectName: "folderChooserCheck"
        onAnswered: (folder, why) => {
            chooser.isChecking = false;
            if (why === "") {
                chooser.chosen([folder]);
            } else {
                refusal.text = why;
                refusal.open();
            }
        }
    }

    // The refusal of a folder that cannot be read. "OK" and Escape close it, which cancels the choice.
    Dialog {
        id: refusal

        property string text

        objectName: "folderChooserRefusal"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 380
        closePolicy: Popup.NoAutoClose
        // A popup takes its window's colours; the Settings window draws with the kit's.
        palette: Theme.dark ? darkControls : lightControls
        onClosed: chooser.cancelled()

        ControlPalette {
            id: lightControls
            ramps: Theme.lightPalette
        }
        ControlPalette {
            id: darkControls
            ramps: Theme.darkPalette
        }

        KeyClaim {
            layer: KeyClaim.ModalDialog
            enabled: refusal.visible
            keys: KeyClaim.Escape | KeyClaim.Return
            onEscapePressed: refusal.close()
            onReturnPressed: refusal.close()
        }

        contentItem: Label {
            objectName: "folderChooserRefusalText"
            textFormat: Text.PlainText
            text: refusal.text
            wrapMode: Text.WordWrap
        }

        footer: DialogButtonBox {
            Button {
                objectName: "folderChooserRefusalOK"
                text: qsTr("OK")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            onAccepted: refusal.close()
        }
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
            onAccepted: {
                chooser.isChecking = true;
                readable.check(dialog.selectedFolder);
            }
            onRejected: chooser.cancelled()
        }
    }
}
