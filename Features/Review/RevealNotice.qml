import QtQuick
import Kelvarin.HUD
import Kelvarin.Review

// Tells the person, when a reveal found nothing to show the item with, where it is. It goes by
// itself after a while or on a click.
Rectangle {
    id: notice

    property ReviewReveal reveal: ReviewReveal

    objectName: "revealNotice"
    visible: notice.reveal.failure !== ""
    width: Math.min(label.implicitWidth, 560) + 32
    height: label.implicitHeight + 20
    radius: 12
    color: Scheme.palette.neutral.step3
    border.width: 1
    border.color: Scheme.palette.neutral.step6
    Accessible.role: Accessible.AlertMessage
    Accessible.name: label.text

    Text {
        id: label
        objectName: "revealNoticeText"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, 560)
        text: notice.reveal.failure
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: HUDType.system(12)
        color: Scheme.palette.neutral.step12
    }
    Timer {
        running: notice.visible
        interval: 8000
        onTriggered: notice.reveal.clearFailure()
    }
    TapHandler {
        onTapped: notice.reveal.clearFailure()
    }
}
