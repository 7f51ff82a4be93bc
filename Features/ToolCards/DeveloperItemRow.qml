import QtQuick
import Kelvarin.HUD

// One item of a tool card: icon, title and second line, status, size with its bar, the Review
// control and a chevron; open, the item's detail below. A click on the summary or the chevron
// toggles it; the Review control only sends.
Column {
    id: row

    required property string itemID
    required property string title
    // The Docker engine the row's objects belong to, when the card holds more than one's.
    property string engine: ""
    required property string subtitle
    required property string symbol
    required property string iconSource
    required property var status
    required property string sizeText
    required property string sizeToolTip
    required property bool showsSize
    required property bool isLocked
    required property double bytes
    required property double barWidth
    required property var review
    required property bool isExpanded
    // What the detail shows; read only while open.
    property var detail: ({})
    // The last detail shown, kept while the detail folds away.
    property var shownDetail: ({})

    signal toggled
    signal added

    objectName: "developerItemRow"
    onDetailChanged: keepDetail()
    Component.onCompleted: keepDetail()

    function keepDetail() {
        if (row.detail.chips !== undefined)
            row.shownDetail = row.detail;
    }

    Item {
        id: line

        width: row.width
        height: Math.max(summary.height, 58)

        Item {
            id: summary

            objectName: "itemSummary"
            anchors.left: parent.left
            anchors.right: reviewControl.left
            anchors.rightMargin: 12
            height: Math.max(texts.implicitHeight, 34) + 24
            Accessible.role: Accessible.Button
            Accessible.name: row.title + (row.engine !== "" ? ", " + row.engine : "") + ", " + row.subtitle
            Accessible.description: qsTr("Shows what cleaning this would cost")
            Accessible.onPressAction: row.toggled()

            DeveloperItemIcon {
                id: icon

                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                symbol: row.symbol
                iconSource: row.iconSource
            }

            Column {
                id: texts

                anchors.left: icon.right
                anchors.leftMargin: 12
                anchors.right: pillColumn.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3

                Row {
                    width: parent.width
                    spacing: 6

                    Text {
                        id: titleText

                        objectName: "itemTitle"
                        textFormat: Text.PlainText
                        width: Math.min(implicitWidth, parent.width - (engineLabel.visible ? engineLabel.implicitWidth + 6 : 0))
                        text: row.title
                        wrapMode: Text.Wrap
                        color: Scheme.palette.neutral.step12
                        font: HUDType.system(13, Font.DemiBold)
                    }

                    Text {
                        id: engineLabel

                        objectName: "itemEngine"
                        visible: row.engine !== ""
                        anchors.baseline: titleText.baseline
                        textFormat: Text.PlainText
                        text: row.engine
                        color: Scheme.palette.neutral.step11
                        font: HUDType.system(12)
                    }
                }

                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: row.subtitle
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    color: Scheme.palette.neutral.step11
                    font: HUDType.system(10)
                }
            }

            Item {
                id: pillColumn

                anchors.right: sizeColumn.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 104
                height: pill.height

                DeveloperStatusPill {
                    id: pill

                    status: row.status
                }
            }

            Item {
                id: sizeColumn

                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 104
                height: 30

                // Made only for a locked item: hidden, it was still drawn.
                Loader {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    active: row.isLocked
                    sourceComponent: Symbol {
                        name: "lock.fill"
                        size: 11
                        width: 12
                        height: 12
                        color: Scheme.palette.neutral.step11
                        Accessible.name: qsTr("Could not be read")
                    }
                }

                Column {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.showsSize
                    spacing: 6

                    Text {
                        id: sizeLabel
                        textFormat: Text.PlainText

                        anchors.right: parent.right
                        text: row.sizeText
                        color: Scheme.palette.neutral.step12
                        font: HUDType.system(13, Font.DemiBold)

                        HoverHandler {
                            id: sizeHover
                        }

                        Loader {
                            anchors.fill: parent
                            active: sizeHover.hovered && row.sizeToolTip !== ""
                            sourceComponent: ToolTipArea {
                                hovered: true
                                text: row.sizeToolTip
                            }
                        }
                    }

                    Rectangle {
                        objectName: "itemSizeBar"
                        width: 104
                        height: 3
                        radius: 1.5
                        color: Scheme.palette.neutral.step5
                        Accessible.ignored: true

                        Rectangle {
                            width: row.barWidth
                            height: parent.height
                            radius: 1.5
                            color: Scheme.palette.neutral.step11
                        }
                    }
                }
            }

            TapHandler {
                onTapped: row.toggled()
            }
        }

        DeveloperReviewControl {
            id: reviewControl

            anchors.right: chevron.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 96
            review: row.review
            onActivated: row.added()
        }

        Item {
            id: chevron

            objectName: "itemChevron"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 34
            Accessible.ignored: true

            Symbol {
                anchors.centerIn: parent
                name: "chevron.right"
                size: 10
                width: 12
                height: 12
                color: Scheme.palette.neutral.step11
                rotation: row.isExpanded ? 90 : 0

                Behavior on rotation  {
                    enabled: !Theme.reduceMotion

                    NumberAnimation {
                        duration: 200
                        easing.type: Easing.OutCubic
                    }
                }
            }

            TapHandler {
                onTapped: row.toggled()
            }
        }
    }

    // The detail unfolds and folds with the chevron's turn (at once under reduced motion); it keeps
    // what it showed while it folds away.
    Item {
        id: detailBox

        objectName: "itemDetailBox"
        x: 46
        width: row.width - 46
        height: row.isExpanded && detailLoader.item ? (detailLoader.item as Item).implicitHeight + 14 : 0
        visible: height > 0
        clip: true

        Behavior on height  {
            enabled: !Theme.reduceMotion

            NumberAnimation {
                duration: 200
                easing.type: Easing.OutCubic
            }
        }

        Loader {
            id: detailLoader

            width: parent.width
            active: (row.isExpanded || detailBox.height > 0) && row.shownDetail.chips !== undefined
            sourceComponent: DeveloperItemDetail {
                detail: row.shownDetail
            }
        }
    }
}
