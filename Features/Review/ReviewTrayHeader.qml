pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Resources
import Kelvarin.Review

// The tray's sizes, meter, age, notes and failures.
Column {
    id: header
    spacing: 14

    required property ReviewStore store

    Column {
        width: header.width
        spacing: 10
        Row {
            spacing: 10
            Accessible.role: Accessible.StaticText
            Accessible.name: selected.text + " " + ofTotal.text
            Text {
                id: selected
                textFormat: Text.PlainText
                text: ByteUnitsStore.format(header.store.selectedBytes)
                font.pixelSize: 40
                font.weight: Font.DemiBold
                color: Scheme.palette.neutral.step12
            }
            Symbol {
                visible: header.store.mayFreeLess
                anchors.bottom: selected.baseline
                name: "square.on.square"
                size: 13
                color: Scheme.palette.neutral.step11
                Accessible.name: qsTr("May free less")
                HoverHandler {
                    id: lessHover
                }
                ToolTip.visible: lessHover.hovered
                ToolTip.text: qsTr("Estimated. Some items share space with a copy or a hard link, so moving them may free less")
            }
            Text {
                id: ofTotal
                textFormat: Text.PlainText
                anchors.baseline: selected.baseline
                text: qsTr("of %1").arg(ByteUnitsStore.format(header.store.totalBytes))
                font.pixelSize: 12
                color: Scheme.palette.neutral.step11
            }
        }
        ReviewMeter {
            objectName: "reviewMeter"
            width: header.width
            store: header.store
            freed: header.store.isFreeing ? header.store.freeing.bytes : undefined
        }
    }
    Text {
        textFormat: Text.PlainText
        objectName: "keptSince"
        visible: text !== ""
        text: header.store.keptSinceText
        font.pixelSize: 11
        color: Scheme.palette.neutral.step11
    }
    Repeater {
        model: [header.store.launchNote, header.store.policyNote].filter(n => n !== "")
        NoteLine {
            required property string modelData
            width: header.width
            text: modelData
            symbol: "info.circle"
            tone: Scheme.palette.neutral
        }
    }
    NoteLine {
        visible: header.store.isNotSaved
        width: header.width
        text: qsTr("Review could not be saved. It stays until you quit.")
    }
    NoteLine {
        objectName: "historyProblem"
        visible: text !== ""
        width: header.width
        text: header.store.historyProblem
    }
    NoteLine {
        objectName: "failedLine"
        visible: text !== ""
        width: header.width
        text: header.store.failedLine
    }
    // A press that moved nothing says so here, whatever rows of the list are in view.
    NoteLine {
        objectName: "stayedLine"
        visible: text !== ""
        width: header.width
        text: header.store.stayed.line ?? ""
    }

    component NoteLine: Row {
        id: note
        property string text
        property string symbol: "exclamationmark.triangle"
        property RampColors tone: Scheme.palette.warning
        spacing: 6
        Symbol {
            name: note.symbol
            size: 13
            color: note.tone.step11
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: note.text
            textFormat: Text.PlainText
            width: note.width - 19
            wrapMode: Text.WordWrap
            font.pixelSize: 12
            color: note.tone.step11
        }
    }
}
