import QtQuick
import QtQuick.Templates as T
import Kelvarin.HUD
import Kelvarin.Duplicates

// Where a find starts and stops, once the map is complete: what the search will read, by folder,
// and while it runs, how far it has come. Escape stops a running find; Return and Space start one.
HUDFrame {
    id: gate

    required property DuplicatesModel model
    readonly property bool isFinding: model.isFinding

    objectName: "duplicatesFindGate"
    title: qsTr("Duplicates")
    titleSize: 46
    artTop: 150
    artBottom: 150
    artLeading: 335
    artTrailing: 335

    // Live while it waits for the person: it sways for a while after each showing or wake, then
    // rests and draws nothing. A running find holds it still at the find's fraction.
    art: SleepingStacksView {
        anchors.fill: parent
        names: gate.model.folderNames.map(row => row.title)
        progress: gate.model.findFraction
        isLocked: false
        isLive: !gate.isFinding
    }

    KeyClaim {
        layer: KeyClaim.SectionGate
        enabled: gate.visible && (gate.isFinding || gate.model.canFind)
        keys: gate.isFinding ? KeyClaim.Escape : KeyClaim.Return
        onReturnPressed: gate.model.find()
        onEscapePressed: gate.model.stop()
    }

    Shortcut {
        sequences: ["Space"]
        enabled: gate.visible && !gate.isFinding
        onActivated: gate.model.find()
    }

    statusLine: [
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 7
            height: 7
            radius: 3.5
            color: Scheme.palette.signal.step9
            Accessible.ignored: true
        },
        Text {
            textFormat: Text.PlainText
            objectName: "findState"
            anchors.verticalCenter: parent.verticalCenter
            text: gate.model.statusText
            font: HUDType.label
            color: Scheme.palette.signal.step11
        },
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 1
            height: 11
            color: Scheme.palette.signal.step7
            Accessible.ignored: true
        },
        Text {
            textFormat: Text.PlainText
            objectName: "findCount"
            anchors.verticalCenter: parent.verticalCenter
            text: gate.model.countText
            font: HUDType.label
            color: Scheme.palette.signal.faded(9, 0.7)
        }
    ]

    leading: Column {
        spacing: 14

        HUDFact {
            objectName: "readsAtMost"
            title: qsTr("Reads at most")
            value: gate.model.readsAtMost
        }

        HUDFact {
            title: qsTr("Moved")
            value: qsTr("nothing")
        }
    }

    trailing: HUDReadoutList {
        objectName: "folderReadout"
        title: qsTr("Folders")
        listWidth: 250
        rows: gate.model.folderRows
    }

    Column {
        objectName: "findProgress"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: gate.isFinding
        spacing: 14

        SegmentBar {
            objectName: "findMeter"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 520
            fraction: gate.model.findFraction
            count: 40
            segmentHeight: 8
        }

        T.Button {
            objectName: "stopButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Stop")
            Accessible.name: text
            onClicked: gate.model.stop()
            contentItem: Row {
                spacing: 8

                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Stop")
                    font: HUDType.label
                    color: Scheme.palette.signal.step9
                }

                KeyCap {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Esc")
                    tone: "signal"
                }
            }
            implicitWidth: contentItem.implicitWidth
            implicitHeight: contentItem.implicitHeight
        }
    }

    HUDActionRow {
        objectName: "findRow"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: !gate.isFinding
        enabled: gate.model.canFind
        keyText: qsTr("Space")
        keyTone: "signal"

        HUDButton {
            objectName: "findButton"
            text: gate.model.findTitle
            tone: "signal"
            size: 24
            onClicked: gate.model.find()
        }
    }
}
