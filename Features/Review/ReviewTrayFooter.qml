import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Review

// The clean controls: "Move to the Trash", or the hold when a one-way item is selected; progress and
// Stop during a run; whether the cleanup can be undone.
Column {
    id: footer
    spacing: 12

    required property ReviewStore store

    readonly property var facts: footer.store.selectionFacts
    readonly property bool running: footer.store.phase === "running"
    readonly property bool checking: footer.store.phase === "checking"
    readonly property bool holds: facts.oneWayCount > 0 && !checking && !running
    readonly property HoldToClean holdControl: holdButton.hold

    Column {
        width: footer.width
        spacing: 12
        visible: footer.running
        ReviewFreeingLine {
            width: parent.width
            visible: footer.store.isFreeing
            freeing: footer.store.freeing
        }
        ProgressBar {
            width: parent.width
            visible: !footer.store.isFreeing
            from: 0
            to: Math.max(footer.store.total, 1)
            value: footer.store.completed
        }
        ReviewTextButton {
            width: parent.width
            text: qsTr("Stop")
            onClicked: footer.store.cancel()
        }
    }
    ReviewTextButton {
        objectName: "moveToTrash"
        width: footer.width
        visible: !footer.running && !footer.holds
        kind: "prominent"
        text: qsTr("Move to the Trash")
        busy: footer.checking
        enabled: footer.store.selectedCount > 0 && !footer.store.isBusy
        onClicked: footer.store.clean()
    }
    HoldToCleanButton {
        id: holdButton
        objectName: "holdToClean"
        width: footer.width
        visible: !footer.running && footer.holds
        oneWayCount: footer.facts.oneWayCount
        totalCount: footer.facts.selectedCount
        isEnabled: !footer.store.isBusy
        onClean: footer.store.clean()
    }
    ReviewOneWayFacts {
        objectName: "oneWayFacts"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: footer.facts.oneWayCount > 0
        oneWayBytes: footer.facts.oneWayBytes
        backBytes: footer.facts.backBytes
    }
    Row {
        objectName: "putBackPromise"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: footer.facts.allComesBack
        spacing: 5
        Symbol {
            name: "arrow.uturn.backward"
            size: 12
            color: Scheme.palette.neutral.step11
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            text: qsTr("You can put it back anytime")
            font.pixelSize: 11
            color: Scheme.palette.neutral.step11
        }
    }
}
