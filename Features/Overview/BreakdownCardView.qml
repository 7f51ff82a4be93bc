import Kelvarin.Overview
import QtQuick
import QtQuick.Controls
import Kelvarin.HUD

// The card of one group of the used space, or of the largest items overall: header, facts, how far
// the figures hold, the largest items with the rest, a link into the owning section and when the
// scan ran. Every value comes worked out in `card`; actions leave through the signals.
Item {
    id: root

    required property var card

    signal openItem(int index)
    signal goItem(int index)
    signal followLink
    signal close
    signal grantAccess

    readonly property real padding: 18
    readonly property real maximumHeight: 620

    objectName: "breakdownCard"
    width: 320
    height: Math.min(maximumHeight, column.implicitHeight + 2 * padding)
    Accessible.role: Accessible.Grouping
    Accessible.name: card.title ?? ""

    CardSurface {
        anchors.fill: parent
    }

    Column {
        id: column

        // Everything but the list, which takes what is left of the card's greatest height.
        readonly property real fixedHeight: header.implicitHeight + facts.implicitHeight + note.implicitHeight + heading.implicitHeight + (link.visible ? link.implicitHeight : 0) + (caption.visible ? caption.implicitHeight : 0) + spacing * (visibleChildrenCount - 1)
        readonly property int visibleChildrenCount: 3 + (note.visible ? 1 : 0) + 1 + (link.visible ? 1 : 0) + (caption.visible ? 1 : 0)

        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding
        spacing: 14

        Column {
            id: header

            width: parent.width
            spacing: 12

            Item {
                width: parent.width
                height: Math.max(back.implicitHeight, closeButton.implicitHeight)

                Row {
                    id: back

                    objectName: "backButton"
                    visible: root.card.volumeName !== ""
                    spacing: 2
                    Accessible.role: Accessible.Button
                    Accessible.name: root.card.backLabel ?? ""

                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "chevron.left"
                        size: 10
                        color: Scheme.palette.accent.step11
                    }

                    Text {
                        textFormat: Text.PlainText
                        width: Math.min(implicitWidth, header.width - 60)
                        text: root.card.volumeName ?? ""
                        elide: Text.ElideRight
                        font: HUDType.callout
                        color: Scheme.palette.accent.step11
                    }

                    TapHandler {
                        onTapped: root.close()
                    }
                }

                CardCloseButton {
                    id: closeButton

                    objectName: "closeButton"
                    anchors.right: parent.right
                    onActivated: root.close()
                }
            }

            Row {
                width: parent.width
                spacing: 12

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40
                    height: 40
                    radius: 20
                    color: root.card.fill === "other" ? Scheme.palette.neutral.step9 : Scheme.palette.category(root.card.fill ?? "")
                    border.width: 1
                    border.color: Scheme.palette.neutral.step8
                    Accessible.ignored: true

                    Symbol {
                        anchors.centerIn: parent
                        name: root.card.symbol ?? ""
                        size: 18
                        color: Scheme.palette.neutral.step12
                    }
                }

                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 52
                    spacing: 2

                    Text {
                        textFormat: Text.PlainText
                        objectName: "cardTitle"
                        width: parent.width
                        text: root.card.title ?? ""
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font: HUDType.system(17, Font.DemiBold)
                        color: Scheme.palette.neutral.step12
                        Accessible.role: Accessible.Heading
                    }

                    Text {
                        textFormat: Text.PlainText
                        objectName: "cardSubtitle"
                        width: parent.width
                        text: root.card.subtitle ?? ""
                        wrapMode: Text.WordWrap
                        font: HUDType.callout
                        color: Scheme.palette.neutral.step11
                    }
                }
            }
        }

        Row {
            id: facts

            objectName: "cardFacts"
            spacing: 14

            Fact {
                objectName: "sizeFact"
                title: root.card.sizeTitle ?? ""
                value: root.card.sizeValue ?? ""
            }

            Rectangle {
                width: 1
                height: parent.height
                color: Scheme.palette.neutral.step6
            }

            Fact {
                objectName: "shareFact"
                title: qsTr("Share of used")
                value: root.card.shareValue ?? ""
            }

            Rectangle {
                width: 1
                height: parent.height
                color: Scheme.palette.neutral.step6
            }

            Fact {
                objectName: "placesFact"
                title: qsTr("Places")
                value: root.card.placesValue ?? ""
            }
        }

        BreakdownStatusNote {
            id: note

            objectName: "statusNote"
            width: parent.width
            notes: root.card.notes ?? []
            showsAccessLink: root.card.showsAccessLink ?? false
            onGrantAccess: root.grantAccess()
        }

        Text {
            id: heading
            textFormat: Text.PlainText

            text: root.card.heading ?? ""
            font: HUDType.system(13, Font.DemiBold)
            color: Scheme.palette.neutral.step12
        }

        ListView {
            id: list

            objectName: "cardList"
            width: parent.width
            height: Math.max(0, Math.min(contentHeight, root.maximumHeight - 2 * root.padding - column.fixedHeight))
            clip: true
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            // Only when rows are cut off: the list grows to its content up to the card's limit.
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AlwaysOn
                visible: list.visibleArea.heightRatio < 0.999
            }
            model: root.card.items ?? []

            delegate: BreakdownItemRow {
                required property var modelData
                required property int index

                objectName: "itemRow"
                width: ListView.view.width
                row: modelData
                onOpen: root.openItem(index)
                onGo: root.goItem(index)
            }

            footer: Column {
                width: list.width

                BreakdownRemainderRow {
                    width: parent.width
                    visible: root.card.showsRemainder ?? false
                    height: visible ? implicitHeight : 0
                    size: root.card.remainderSize ?? ""
                    count: root.card.remainderCount ?? ""
                }

                Text {
                    textFormat: Text.PlainText
                    objectName: "emptyText"
                    width: parent.width
                    visible: root.card.showsEmptyText ?? false
                    height: visible ? implicitHeight : 0
                    topPadding: 6
                    bottomPadding: 6
                    text: qsTr("Nothing to list yet")
                    font: HUDType.callout
                    color: Scheme.palette.neutral.step11
                }
            }
        }

        CardLink {
            id: link

            objectName: "cardLink"
            visible: (root.card.linkTitle ?? "") !== ""
            title: root.card.linkTitle ?? ""
            onActivated: root.followLink()
        }

        Text {
            id: caption
            textFormat: Text.PlainText

            objectName: "scannedCaption"
            visible: text !== ""
            text: root.card.scanned ?? ""
            font: HUDType.system(10)
            color: Scheme.palette.neutral.step11
        }
    }

    KeyClaim {
        layer: KeyClaim.SectionOverlay
        keys: KeyClaim.Escape
        enabled: root.visible
        onEscapePressed: root.close()
    }
}
