import QtQuick
import QtQuick.Controls as C
import QtQuick.Templates as T
import Kelvarin.HUD

// The card a section shows when its disk cannot be read for lack of Full Disk Access. It moves
// through locked, waiting and granted by itself (see HUDLockModel) and offers the section's
// retry once granted:
//   HUDFailure { title: "Large Files"; detail: "This disk could not be read"; retryTitle: "Scan again"
//                onRetryRequested: ... }
// Art that follows the lock phase binds to the card's `phase`.
HUDFrame {
    id: card

    property string detail
    property string retryTitle
    // Why the disk was not read when access is not the reason; said in place of "Access granted".
    property string refusal: ""
    readonly property alias lock: lock
    readonly property string phase: lock.phase
    readonly property RampColors tone: phase === "granted" ? Scheme.palette.signal : Scheme.palette.warning

    signal retryRequested

    titleSize: 44
    bottomPadding: 42
    artTop: 150
    artBottom: 150
    artLeading: 335
    artTrailing: 335

    HUDLockModel {
        id: lock

        onRetryRequested: card.retryRequested()
    }
    // Each time the card comes on screen again the probe is asked anew; activations ask it too.
    onVisibleChanged: if (visible)
        lock.recheck()

    KeyClaim {
        layer: KeyClaim.SectionGate
        enabled: card.visible && card.phase !== "waiting"
        keys: KeyClaim.Return
        onReturnPressed: lock.pressReturn()
    }

    statusLine: [
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            visible: card.phase === "locked"
            name: "lock.fill"
            size: 10
            color: card.tone.step9
            Accessible.ignored: true
        },
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            visible: card.phase !== "locked"
            width: 7
            height: 7
            radius: 3.5
            color: card.tone.step9
            Accessible.ignored: true
        },
        Text {
            textFormat: Text.PlainText
            objectName: "phaseWord"
            text: card.phase === "locked" ? qsTr("Locked") : card.phase === "waiting" ? qsTr("Waiting for access") : card.refusal !== "" ? qsTr("Not read") : qsTr("Access granted")
            font: HUDType.label
            color: card.tone.step9
            Accessible.name: text + ", " + detailText.text
        },
        HUDStatusDivider {
            ramp: card.tone
        },
        Text {
            id: detailText
            textFormat: Text.PlainText

            objectName: "detail"
            text: card.phase === "locked" ? card.detail : card.phase === "waiting" ? qsTr("Turn on KELVARIN in Full Disk Access") : card.refusal !== "" ? card.refusal : qsTr("Ready to read it again")
            font: HUDType.label
            color: card.tone.step11
            Accessible.ignored: true
        }
    ]

    HUDActionRow {
        anchors.horizontalCenter: parent.horizontalCenter
        visible: card.phase === "locked"
        keyText: qsTr("Return")
        keyTone: "warning"

        HUDButton {
            objectName: "unlockButton"
            text: qsTr("Unlock")
            tone: "warning"
            size: 24
            hoverEnabled: true
            C.ToolTip.visible: hovered
            C.ToolTip.text: qsTr("Turn on Full Disk Access in System Settings")
            onClicked: lock.openSettings()
        }
    }

    Text {
        textFormat: Text.PlainText
        anchors.horizontalCenter: parent.horizontalCenter
        visible: card.phase === "locked"
        text: qsTr("Opens Full Disk Access in System Settings. KELVARIN notices when it is on.")
        font: HUDType.footnote
        color: Scheme.palette.neutral.step11
    }

    SegmentBar {
        objectName: "waitingBar"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: card.phase === "waiting"
        width: 440
        fraction: 0.35
        count: 40
        color: Scheme.palette.warning.step9
        segmentHeight: 8
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        visible: card.phase === "waiting"
        spacing: 22

        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Checking when you come back")
            font: HUDType.label
            color: Scheme.palette.warning.step11
        }

        T.Button {
            objectName: "openAgainButton"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Open Settings again")
            Accessible.name: text
            onClicked: lock.openSettings()
            contentItem: Text {
                textFormat: Text.PlainText
                text: qsTr("Open Settings again")
                font: HUDType.label
                color: Scheme.palette.warning.step9
            }
            implicitWidth: contentItem.implicitWidth
            implicitHeight: contentItem.implicitHeight
        }
    }

    HUDActionRow {
        anchors.horizontalCenter: parent.horizontalCenter
        visible: card.phase === "granted"
        keyText: qsTr("Return")
        keyTone: "signal"

        HUDButton {
            objectName: "retryButton"
            text: card.retryTitle
            tone: "signal"
            size: 24
            onClicked: card.retryRequested()
        }
    }
}
