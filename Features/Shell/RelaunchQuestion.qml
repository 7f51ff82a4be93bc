import QtQuick
import QtQuick.Controls
import Kelvarin.HUD

// Asks before a downloaded update relaunches the program. "Relaunch" quits in order (the Review
// list is written first) and starts the new build; "Later", Escape or closing leaves the update
// for the next quit.
Dialog {
    id: question
    objectName: "relaunchQuestion"

    property var updater: null

    modal: true
    anchors.centerIn: parent
    // Opened and closed from the question, not bound: closing would drop a binding on `visible`
    // and a later question would never show.
    readonly property bool asking: !!updater && updater.isAskingToRelaunch === true
    onAskingChanged: asking ? open() : close()
    Component.onCompleted: if (asking)
        open()
    title: qsTr("Relaunch to update to ") + (updater ? updater.offerVersion : "")
    closePolicy: Popup.CloseOnEscape

    function answer(relaunch) {
        if (updater && updater.isAskingToRelaunch)
            updater.answerRelaunch(relaunch);
    }

    onClosed: answer(false)

    KeyClaim {
        layer: KeyClaim.ModalDialog
        enabled: question.visible
        keys: KeyClaim.Return | KeyClaim.Escape
        onReturnPressed: question.answer(true)
        onEscapePressed: question.answer(false)
    }

    Label {
        textFormat: Text.PlainText
        width: 360
        wrapMode: Text.WordWrap
        text: qsTr("KELVARIN quits, installs the update and opens again. Your Review list is kept.")
    }

    footer: DialogButtonBox {
        Button {
            objectName: "relaunchButton"
            text: qsTr("Relaunch")
            highlighted: true
            onClicked: question.answer(true)
        }
        Button {
            objectName: "laterButton"
            text: qsTr("Later")
            onClicked: question.answer(false)
        }
    }
}
