import Kelvarin.HUD
import Kelvarin.LargeFiles
import Kelvarin.Review
import Kelvarin.Resources
import Kelvarin.Settings
import QtQuick
import QtQuick.Controls

// One listed file: check box, picture, name and place, share bar, age pill, size and status.
Item {
    id: root

    required property int index
    required property string name
    required property string path
    required property string place
    required property string symbol
    required property string tint
    required property string status
    required property string statusDetail
    required property double allocated
    required property var modified
    required property var lastOpened
    required property bool mayFreeLess
    required property bool checked
    required property bool previewable

    property string kind
    property string pathHex
    property bool isPackage: false
    property bool hasNode: false
    property double largest: 1
    property date now: new Date()
    property bool byLastOpened: false
    property bool isSelected: false
    readonly property var ageDate: byLastOpened ? lastOpened : modified
    readonly property bool hasAge: ageDate !== undefined && ageDate !== null
    readonly property color tintColor: tint !== "" ? Scheme.palette[tint] : Scheme.palette.neutral.step9

    signal toggled(bool checked)
    signal selected
    signal menuRequested(real x, real y)

    objectName: "largeFileRow"
    implicitHeight: 60
    Accessible.role: Accessible.Row
    Accessible.name: name
    Accessible.selected: isSelected

    Rectangle {
        anchors.fill: parent
        color: root.isSelected ? Scheme.palette.neutral.step4 : "transparent"
    }

    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: root.selected()
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => root.menuRequested(eventPoint.position.x, eventPoint.position.y)
    }

    Row {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12

        // The kit's check box: outlined in the dark rows' own border step, so it shows on them.
        ReviewCheckBox {
            objectName: "rowCheck"
            anchors.verticalCenter: parent.verticalCenter
            enabled: root.status === "available"
            opacity: enabled ? 1 : 0.3
            checkState: root.checked ? Qt.Checked : Qt.Unchecked
            label: root.name
            onToggled: selected => root.toggled(selected)
        }

        LargeFileThumbnail {
            anchors.verticalCenter: parent.verticalCenter
            side: 44
            symbol: root.symbol
            tint: root.tint
            kind: root.kind
            pathHex: root.pathHex
            isPackage: root.isPackage
            hasNode: root.hasNode
            previewable: root.previewable
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: root.width - 32 - 12 * 6 - 18 - 44 - 120 - 92 - 78 - 160
            spacing: 3

            Text {
                id: nameText

                objectName: "rowName"
                textFormat: Text.PlainText
                width: parent.width
                text: root.name
                color: Scheme.palette.neutral.step12
                font.pixelSize: 13
                font.weight: Font.DemiBold
                elide: Text.ElideMiddle

                HoverHandler {
                    id: nameHover
                }

                // The whole name, where the row cuts it.
                ToolTipArea {
                    text: nameText.truncated ? root.name : ""
                    hovered: nameHover.hovered
                }
            }

            Row {
                width: parent.width
                spacing: 4

                Symbol {
                    id: placeSymbol

                    anchors.verticalCenter: parent.verticalCenter
                    name: "folder.fill"
                    color: Scheme.palette.neutral.step9
                    size: 10
                }

                // A deep folder keeps its start and its last folder, as the inspector does; the
                // whole place shows on hover.
                Text {
                    id: placeText

                    objectName: "rowPlace"
                    textFormat: Text.PlainText
                    width: parent.width - placeSymbol.width - parent.spacing
                    text: root.place
                    color: Scheme.palette.neutral.step9
                    font.pixelSize: 11
                    elide: Text.ElideMiddle

                    HoverHandler {
                        id: placeHover
                    }

                    ToolTipArea {
                        text: placeText.truncated ? root.place : ""
                        hovered: placeHover.hovered
                    }
                }
            }
        }

        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: 120
            height: 6
            Accessible.ignored: true

            Rectangle {
                anchors.fill: parent
                radius: 3
                color: Scheme.palette.neutral.step3
            }

            Rectangle {
                objectName: "shareBar"
                width: LargeFilesLook.shareWidth(root.allocated, root.largest, 120)
                height: 6
                radius: 3
                color: root.tintColor
            }
        }

        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: 92
            height: 22

            Rectangle {
                objectName: "agePill"
                width: ageRow.implicitWidth + 16
                height: 22
                radius: 11
                color: Scheme.palette.neutral.step3

                Row {
                    id: ageRow

                    anchors.centerIn: parent
                    spacing: 4

                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "clock"
                        color: ageText.color
                        size: 10
                    }

                    Text {
                        id: ageText
                        textFormat: Text.PlainText

                        text: root.hasAge ? LargeFilesLook.shortAge(root.ageDate, root.now) : qsTr("Unknown")
                        color: root.hasAge ? Scheme.palette.neutral.step11 : Scheme.palette.neutral.step9
                        font.pixelSize: 11
                    }
                }

                HoverHandler {
                    id: ageHover
                }

                ToolTip.text: root.byLastOpened ? qsTr("Last opened") : qsTr("Modified")
                ToolTip.visible: ageHover.hovered
                ToolTip.delay: Theme.toolTipDelay
            }
        }

        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            width: 78
            horizontalAlignment: Text.AlignRight
            text: (ByteUnitsStore.binary, ByteUnitsStore.format(root.allocated))
            color: Scheme.palette.neutral.step12
            font.pixelSize: 13
            font.bold: true
        }

        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: 160
            height: 26

            Row {
                objectName: "mayFreeLess"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.mayFreeLess && root.status === "available"
                spacing: 6

                Rectangle {
                    width: 22
                    height: 22
                    radius: 11
                    color: Scheme.palette.neutral.step3

                    Symbol {
                        anchors.centerIn: parent
                        name: "square.on.square"
                        color: Scheme.palette.neutral.step11
                        size: 11
                    }
                }

                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("May free less")
                    color: Scheme.palette.neutral.step11
                    font.pixelSize: 11
                }

                HoverHandler {
                    id: lessHover
                }

                ToolTip.text: qsTr("Shares space with a copy or a hard link, so moving it may free less than its size")
                ToolTip.visible: lessHover.hovered
                ToolTip.delay: Theme.toolTipDelay
            }

            LargeFileStatusBadge {
                anchors.verticalCenter: parent.verticalCenter
                visible: shown && !(root.mayFreeLess && root.status === "available")
                status: root.status
                detail: root.statusDetail
            }
        }
    }
}
