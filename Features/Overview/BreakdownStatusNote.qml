pragma ComponentBehavior: Bound

import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// How far a card's figures can be trusted: still counting, being sorted, stopped, or folders that
// could not be read (with the way to grant access). Takes no space without notes.
Item {
    id: root

    property var notes: []
    property bool showsAccessLink: false

    signal grantAccess

    visible: notes.length > 0
    implicitHeight: visible ? column.implicitHeight + 16 : 0

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Scheme.palette.neutral.step3
    }

    Column {
        id: column

        x: 10
        y: 8
        width: parent.width - 20
        spacing: 6

        Repeater {
            model: root.notes

            Row {
                id: note

                required property var modelData

                objectName: "note"
                width: column.width
                spacing: 6

                Symbol {
                    y: 2
                    name: note.modelData.symbol
                    size: 11
                    color: Scheme.palette.neutral.step11
                }

                Text {
                    textFormat: Text.PlainText
                    width: parent.width - 17
                    text: note.modelData.text
                    wrapMode: Text.WordWrap
                    font: HUDType.callout
                    color: Scheme.palette.neutral.step11
                }
            }
        }

        FullDiskAccessLink {
            visible: root.showsAccessLink
            onActivated: root.grantAccess()
        }
    }
}
