import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Applications

// The Applications section: the header, the list of installed apps and the selected app's card.
// AppImages dropped on it join the list; while it shows, the running badges are read every 2 s.
SectionScreen {
    id: screen

    required property ApplicationsModel model
    property string refusedMessage: ""

    signal openRecovery

    objectName: "applicationsScreen"
    Scheme.forced: Scheme.Dark
    color: Scheme.palette.neutral.step1
    // The section is dark in a light window too, and so are its check boxes and buttons.
    palette: darkControls

    ControlPalette {
        id: darkControls

        ramps: Theme.darkPalette
    }

    Component.onCompleted: model.running = true
    Component.onDestruction: model.running = false

    // Linux announces no launch or quit: the running set is read again while the section shows.
    Timer {
        objectName: "runningRefresh"
        interval: 2000
        repeat: true
        running: screen.visible && screen.model.running
        onTriggered: screen.model.refreshRunningNow()
    }

    BusyIndicator {
        id: loading
        objectName: "applicationsLoading"
        anchors.centerIn: parent
        running: visible
        visible: screen.model.isLoadingApps && screen.model.appCount === 0
    }

    Item {
        id: content
        objectName: "applicationsContent"
        anchors.fill: parent
        anchors.topMargin: screen.topInset + 14
        anchors.leftMargin: 22
        anchors.rightMargin: 22
        anchors.bottomMargin: 16
        visible: !loading.visible

        ApplicationsHeader {
            id: header
            width: parent.width
            model: screen.model
        }
        ApplicationsList {
            id: list
            anchors.top: header.bottom
            anchors.topMargin: 16
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            model: screen.model
        }
        Loader {
            objectName: "cardSlot"
            anchors.top: header.bottom
            anchors.topMargin: 16
            anchors.bottom: parent.bottom
            anchors.left: list.right
            anchors.leftMargin: 16
            anchors.right: parent.right
            // A new card for every selection, so its groups start closed.
            readonly property string cardKey: screen.model.card.key ?? ""
            onCardKeyChanged: {
                active = false;
                active = cardKey !== "";
            }
            active: cardKey !== ""
            sourceComponent: AppFootprintCard {
                objectName: "footprintCard"
                values: screen.model.card
                model: screen.model
                deniedFolders: screen.model.deniedFolders
                onOpenRecovery: screen.openRecovery()
            }
        }
    }

    DropArea {
        anchors.fill: parent
        onEntered: drag => {
            if (!drag.hasUrls || !screen.model.acceptsDrop(drag.urls))
                drag.accepted = false;
        }
        onDropped: drop => {
            const message = screen.model.drop(drop.urls);
            if (message !== "")
                screen.refusedMessage = message;
            drop.acceptProposedAction();
        }
    }

    // A refused ".app" folder: the model's message until "OK" or Escape, as the other sections'
    // refusals are raised.
    Dialog {
        id: refused
        objectName: "refusedDrop"
        anchors.centerIn: Overlay.overlay
        width: 380
        modal: true
        closePolicy: Popup.NoAutoClose
        visible: screen.refusedMessage !== ""
        onClosed: screen.refusedMessage = ""

        KeyClaim {
            layer: KeyClaim.ModalDialog
            enabled: refused.visible
            keys: KeyClaim.Escape | KeyClaim.Return
            onEscapePressed: refused.close()
            onReturnPressed: refused.close()
        }

        contentItem: Label {
            textFormat: Text.PlainText
            objectName: "refusedDropMessage"
            text: screen.refusedMessage
            wrapMode: Text.WordWrap
        }

        footer: DialogButtonBox {
            Button {
                text: qsTr("OK")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            onAccepted: refused.close()
        }
    }
}
