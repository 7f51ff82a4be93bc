pragma ComponentBehavior: Bound

import Kelvarin.Explorer
import Kelvarin.HUD
import QtQuick
import QtQuick.Controls

// The card beside the outline that tells what the focused item is: the way back to its folder,
// its picture, name and kind, Open, Show in Folder and Add to Review (or why not), its facts, its
// path and the largest things inside it. It asks for the item's facts whenever its path changes.
Rectangle {
    id: root

    required property ExplorerSection section
    property bool readsDisk: true
    // Never seen: while nothing is focused the hidden card lays out these values (and the section's
    // stand-in facts and items), so its texts, fonts and rows are ready before the first focus.
    readonly property var placeholder: ({
            "hasBack": true,
            "backTitle": "Home",
            "title": "Folder",
            "kindTitle": "Folder",
            "hasStatus": true,
            "statusSymbol": "folder",
            "statusDetail": "Folder",
            "symbol": "folder",
            "largestCount": root.section.largestCount
        })
    // The card's values but its facts and largest items, which come as rows of their own.
    readonly property var card: section.hasCard ? section.cardHead : placeholder
    readonly property string path: card.path ?? ""

    objectName: "explorerPlaceCard"
    implicitWidth: 300
    radius: 16
    color: Scheme.palette.neutral.step2
    clip: true
    Accessible.role: Accessible.Grouping
    Accessible.name: card.title ?? ""

    onPathChanged: if (path !== "")
        section.loadFacts()
    // The card is made in idle time, before anything is focused: its fonts' glyphs are drawn then
    // too, not in the first focus's frame.
    Component.onCompleted: {
        GlyphWarmup.warmFonts(root);
        if (path !== "")
            section.loadFacts();
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
        }

        Column {
            id: column

            x: 16
            y: 16
            width: root.width - 32
            spacing: 16

            Item {
                width: parent.width
                height: 22

                Item {
                    objectName: "cardBack"
                    visible: root.card.hasBack ?? false
                    width: Math.min(back.implicitWidth, parent.width - 34)
                    height: parent.height
                    Accessible.role: Accessible.Button
                    Accessible.name: back.text

                    Row {
                        id: back

                        readonly property string text: root.card.backTitle ?? ""

                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4

                        Symbol {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "chevron.left"
                            size: 11
                            color: Scheme.palette.accent.step11
                        }

                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, column.width - 60)
                            text: back.text
                            elide: Text.ElideRight
                            font: HUDType.callout
                            color: Scheme.palette.accent.step11
                        }
                    }

                    TapHandler {
                        onTapped: root.section.goBack()
                    }

                    HoverHandler {
                        id: backHover
                    }

                    ToolTipArea {
                        text: qsTr("Go to the folder that holds it")
                        hovered: backHover.hovered
                    }
                }

                CardCloseButton {
                    objectName: "cardClose"
                    anchors.right: parent.right
                    onActivated: root.section.closeCard()
                }
            }

            ExplorerThumbnail {
                width: parent.width
                height: 150
                card: root.card
                readsDisk: root.readsDisk
            }

            Column {
                width: parent.width
                spacing: 4

                Text {
                    textFormat: Text.PlainText
                    objectName: "cardTitle"
                    width: parent.width
                    text: root.card.title ?? ""
                    font: HUDType.system(17, Font.Bold)
                    color: Scheme.palette.neutral.step12
                    wrapMode: Text.WrapAnywhere
                    maximumLineCount: 3
                    elide: Text.ElideMiddle
                }

                Text {
                    textFormat: Text.PlainText
                    objectName: "cardKind"
                    text: root.card.kindTitle ?? ""
                    font: HUDType.callout
                    color: Scheme.palette.neutral.step11
                }
            }

            Item {
                width: parent.width
                height: 32

                Row {
                    spacing: 10

                    RoundSymbolButton {
                        objectName: "cardOpen"
                        symbol: "arrow.up.forward.app"
                        symbolSize: 15
                        help: qsTr("Open")
                        enabled: root.card.canOpen ?? false
                        opacity: enabled ? 1 : 0.4
                        onActivated: root.section.openItem()
                    }

                    ShowInFinderButton {
                        objectName: "cardReveal"
                        visible: root.card.showsReveal ?? false
                        onActivated: root.section.showItem()
                    }
                }

                Item {
                    objectName: "cardAdd"
                    readonly property bool isEnabled: root.card.addEnabled ?? false

                    anchors.right: parent.right
                    visible: root.card.showsAdd ?? false
                    width: 32
                    height: 32
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("Add to Review")
                    Accessible.onPressAction: if (isEnabled)
                        root.section.addItem()

                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        color: parent.isEnabled ? Scheme.palette.accent.step9 : Scheme.palette.neutral.step3
                    }

                    Symbol {
                        anchors.centerIn: parent
                        name: "tray.full"
                        size: 15
                        color: parent.isEnabled ? Scheme.palette.accent.onSolid : Scheme.palette.neutral.step9
                    }

                    TapHandler {
                        enabled: parent.isEnabled
                        onTapped: root.section.addItem()
                    }

                    HoverHandler {
                        id: addHover
                    }

                    ToolTipArea {
                        text: root.card.addHelp ?? ""
                        hovered: addHover.hovered
                    }
                }
            }

            Row {
                objectName: "cardStatus"
                visible: root.card.hasStatus ?? false
                width: parent.width
                spacing: 6

                Symbol {
                    name: root.card.statusSymbol ?? ""
                    size: 11
                    color: Scheme.palette.neutral.step11
                }

                Text {
                    textFormat: Text.PlainText
                    width: parent.width - 17
                    text: root.card.statusDetail ?? ""
                    font: HUDType.footnote
                    color: Scheme.palette.neutral.step11
                    wrapMode: Text.Wrap
                }
            }

            ExplorerFactGrid {
                width: parent.width
                rows: root.section.factRows
            }

            TextEdit {
                objectName: "cardPath"
                width: parent.width
                text: root.path
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                font: HUDType.footnote
                color: Scheme.palette.neutral.step11
                selectionColor: Scheme.palette.accent.step9
            }

            Column {
                objectName: "cardLargest"
                visible: root.card.largestCount > 0
                width: parent.width
                spacing: 6

                Text {
                    textFormat: Text.PlainText
                    text: qsTr("Largest inside")
                    font: HUDType.system(13, Font.DemiBold)
                    color: Scheme.palette.neutral.step12
                }

                // Rows for the most items a card lists, made once; a focus changes what differs.
                Repeater {
                    model: root.section.largestRows

                    delegate: PlaceItemRow {
                        required property var model

                        width: column.width
                        visible: model.shown
                        item: model
                        onOpenNode: node => root.section.revealNode(node)
                    }
                }
            }
        }
    }
}
