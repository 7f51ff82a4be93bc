import Kelvarin.Shell
import QtQuick
import QtQuick.Controls
import Kelvarin.HUD

// Asks whether to send the crash reports of the last run. Closing it any other way than with a
// button answers "Don't Send"; a button's answer is never given twice.
Dialog {
    id: question
    objectName: "crashReportQuestion"

    property var reporter: null
    property bool answered: false

    modal: true
    anchors.centerIn: parent
    visible: reporter !== null && reporter.question
    title: qsTr("KELVARIN quit unexpectedly")
    closePolicy: Popup.CloseOnEscape

    function answer(kind) {
        if (!reporter || !reporter.question)
            return;
        if (kind === "send")
            reporter.answerSend();
        else if (kind === "always")
            reporter.answerAlwaysSend();
        else
            reporter.answerDontSend();
    }

    onClosed: answer("dontSend")

    KeyClaim {
        layer: KeyClaim.ModalDialog
        enabled: question.visible
        keys: KeyClaim.Return | KeyClaim.Escape
        onReturnPressed: question.answer("send")
        onEscapePressed: question.answer("dontSend")
    }

    Label {
        textFormat: Text.PlainText
        width: 360
        wrapMode: Text.WordWrap
        text: qsTr("Send a crash report? Only what crashed and the app's version are sent, never your files or folders.")
    }

    footer: DialogButtonBox {
        Button {
            objectName: "sendButton"
            text: qsTr("Send")
            highlighted: true
            onClicked: question.answer("send")
        }
        Button {
            objectName: "alwaysSendButton"
            text: qsTr("Always Send")
            onClicked: question.answer("always")
        }
        Button {
            objectName: "dontSendButton"
            text: qsTr("Don't Send")
            onClicked: question.answer("dontSend")
        }
    }
}
