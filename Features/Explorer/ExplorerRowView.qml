import Kelvarin.Explorer
import Kelvarin.HUD
import Kelvarin.Review
import QtQuick
import QtQuick.Controls

// One line of the outline: disclosure, check box, icon, name (with its folder for a search
// result), share bar and percentage, item count, size and status badge. Everything shown comes
// from the line's values; everything done is asked of the outline. A large folder's rows all
// arrive in one frame, so the parts most rows lack (a disclosure, a location, a badge) are made
// only for the rows that show them.
Item {
    id: row

    required property int index
    required property string displayName
    required property int depth
    required property string kind
    required property bool isExpandable
    required property bool isExpanded
    required property double share
    required property string shareText
    required property double itemCount
    required property string sizeText
    required property bool isUnreadable
    // Another disk is mounted on this folder: its count and size would call that disk empty, so the
    // two cells say so instead (the size text).
    required property bool isMountedDisk
    required property string status
    required property bool isChecked
    required property string category
    required property var location
    required property string badgeSymbol
    required property string badgeTitle
    required property string badgeDetail
    required property string pathKey

    property bool isFocused: false
    // Whether rows may read the disk for their file icons, and the shown scan's icon generation.
    property bool readsDisk: false
    property int iconGeneration: 0
    // The colours, read once per row (the outline hands its own down): each item that asks the
    // scheme itself looks for its nearest override up the whole window.
    property HUDPalette colors: Scheme.palette
    readonly property bool showsFileIcon: readsDisk && pathKey !== "" && kind !== "smallFiles" && kind !== "unreadable"
    readonly property bool hasLocation: location !== undefined && location !== null
    readonly property color categoryColor: category !== "" ? colors.category(category) : colors.neutral.step9

    signal toggleExpanded
    signal checkRequested(bool checked)
    signal focusRequested
    signal menuRequested(real x, real y)

    objectName: "explorerRow"
    implicitHeight: hasLocation ? 46 : 34
    Accessible.role: Accessible.Row
    Accessible.name: isMountedDisk ? displayName + ", " + sizeText + (badgeTitle !== "" ? ", " + badgeTitle : "") : displayName + ", " + sizeText + ", " + shareText + (badgeTitle !== "" ? qsTr(" of its folder, ") + badgeTitle : qsTr(" of its folder"))
    Accessible.selected: isFocused

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: row.isFocused ? row.colors.neutral.step4 : "transparent"
        border.width: row.isFocused ? 1.5 : 0
        border.color: row.colors.neutral.step12
    }

    TapHandler {
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onTapped: (eventPoint, button) => {
            row.focusRequested();
            if (button === Qt.RightButton)
                row.menuRequested(eventPoint.position.x, eventPoint.position.y);
        }
    }

    Row {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 8

        // Name cell: indented by depth.
        Row {
            width: parent.width - 72 - 40 - 72 - 84 - 136 - 5 * 8
            height: parent.height
            spacing: 6

            Item {
                objectName: "indent"
                width: row.depth * 16
                height: 1
            }

            Loader {
                objectName: "disclosure"
                width: 16
                height: 16
                anchors.verticalCenter: parent.verticalCenter
                active: row.isExpandable

                sourceComponent: Item {
                    Symbol {
                        anchors.centerIn: parent
                        name: "chevron.right"
                        size: 10
                        color: row.colors.neutral.step11
                        rotation: row.isExpanded ? 90 : 0
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: row.toggleExpanded()
                        Accessible.role: Accessible.Button
                        Accessible.name: (row.isExpanded ? qsTr("Close ") : qsTr("Open ")) + row.displayName
                    }
                }
            }

            Item {
                width: 18
                height: 16
                anchors.verticalCenter: parent.verticalCenter

                ReviewCheckBox {
                    objectName: "explorerCheck"
                    visible: row.status !== "listedFile"
                    anchors.centerIn: parent
                    enabled: row.status === "available"
                    opacity: row.status === "available" || row.isChecked ? 1 : 0.3
                    checkState: row.isChecked ? Qt.Checked : Qt.Unchecked
                    label: qsTr("Check ") + row.displayName
                    onToggled: selected => row.checkRequested(selected)
                }
            }

            // The file's own icon when the row has a path, else (and until it arrives) a symbol.
            Item {
                objectName: "rowIcon"
                width: 20
                height: 20
                anchors.verticalCenter: parent.verticalCenter
                Accessible.ignored: true

                // As FileIcon draws it, without its own item: a page of rows is made in one frame.
                Image {
                    id: fileIcon

                    anchors.fill: parent
                    visible: status === Image.Ready && implicitWidth > 1
                    source: row.showsFileIcon ? ExplorerIcons.iconSource(row.iconGeneration, row.pathKey) : ""
                    asynchronous: true
                    fillMode: Image.Stretch
                    smooth: true
                    mipmap: true
                }

                Symbol {
                    anchors.centerIn: parent
                    visible: !fileIcon.visible
                    size: 16
                    name: row.kind === "smallFiles" ? "doc.on.doc" : row.kind === "unreadable" ? "lock.fill" : row.kind === "folder" ? "folder.fill" : "doc"
                    color: row.kind === "smallFiles" || row.kind === "unreadable" ? row.colors.neutral.step11 : row.categoryColor
                }
            }

            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x
                spacing: 2

                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: row.displayName
                    color: row.kind === "smallFiles" ? row.colors.neutral.step11 : row.colors.neutral.step12
                    font.pixelSize: 13
                    elide: Text.ElideMiddle
                }

                Loader {
                    width: parent.width
                    active: row.hasLocation
                    visible: active

                    sourceComponent: Row {
                        spacing: 4

                        Symbol {
                            id: locationSymbol

                            anchors.verticalCenter: parent.verticalCenter
                            name: "folder"
                            size: 10
                            color: row.colors.neutral.step9
                        }

                        // A deep folder keeps its nearest names; its head gives way.
                        Text {
                            textFormat: Text.PlainText
                            objectName: "location"
                            width: parent.width - locationSymbol.width - parent.spacing
                            text: row.hasLocation && row.location !== "" ? row.location : qsTr("Top level")
                            color: row.colors.neutral.step9
                            font.pixelSize: 11
                            elide: Text.ElideLeft
                        }
                    }
                }
            }
        }

        // Share bar: a 3-point fill at least for any share above 0.
        Item {
            width: 72
            height: parent.height

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                height: 6
                radius: 3
                color: row.colors.neutral.step3

                Rectangle {
                    objectName: "shareFill"
                    visible: row.share > 0
                    width: Math.max(3, row.share * parent.width)
                    height: parent.height
                    radius: 3
                    color: row.categoryColor
                }
            }
        }

        Text {
            textFormat: Text.PlainText
            width: 40
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            text: row.shareText
            color: row.colors.neutral.step11
            font.pixelSize: 12
        }

        Text {
            textFormat: Text.PlainText
            objectName: "itemCount"
            visible: !row.isMountedDisk
            width: 72
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            text: Number(row.itemCount).toLocaleString(Qt.locale(), "f", 0)
            color: row.colors.neutral.step11
            font.pixelSize: 12
        }

        Text {
            textFormat: Text.PlainText
            objectName: "sizeText"
            visible: !row.isMountedDisk
            width: 84
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            text: row.sizeText
            color: row.isUnreadable ? row.colors.neutral.step9 : row.colors.neutral.step12
            font.pixelSize: 13
            font.bold: true
        }

        // In the place of the count and the size, as wide as both.
        Text {
            textFormat: Text.PlainText
            objectName: "mountedDisk"
            visible: row.isMountedDisk
            width: 72 + 8 + 84
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            text: row.sizeText
            color: row.colors.neutral.step11
            font.pixelSize: 12
        }

        Item {
            width: 136
            height: parent.height

            Loader {
                active: row.badgeTitle !== ""
                anchors.verticalCenter: parent.verticalCenter

                sourceComponent: Row {
                    id: badge

                    spacing: 6

                    readonly property RampColors ramp: row.status === "inReview" ? row.colors.accent : row.colors.neutral

                    Rectangle {
                        objectName: "badgeCircle"
                        width: 22
                        height: 22
                        radius: 11
                        color: badge.ramp.step3

                        Symbol {
                            anchors.centerIn: parent
                            name: row.badgeSymbol
                            color: badge.ramp.step11
                            size: 11
                        }
                    }

                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.badgeTitle
                        color: row.colors.neutral.step11
                        font.pixelSize: 11
                    }

                    HoverHandler {
                        id: badgeHover
                    }

                    ToolTip.text: row.badgeDetail
                    ToolTip.visible: badgeHover.hovered && row.badgeDetail !== ""
                    ToolTip.delay: Theme.toolTipDelay
                }
            }
        }
    }
}
