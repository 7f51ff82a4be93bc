import Kelvarin.HUD
import QtQuick

// The place card's picture: a panel in the item's category colour with a file's own picture, else
// the desktop's icon of the item, else the symbol of its kind. Nothing is read without
// `readsDisk`, nor for small files or an unreadable item. The last picture stays until the next
// one is in.
Item {
    id: root

    // The card's values: symbol, tint, pictureSource, iconSource.
    required property var card
    property bool readsDisk: true
    readonly property color tintColor: (card.tint ?? "") !== "" ? Scheme.palette[card.tint] : Scheme.palette.neutral.step9
    readonly property string pictureSource: readsDisk ? (card.pictureSource ?? "") : ""
    readonly property string iconSource: readsDisk ? (card.iconSource ?? "") : ""
    readonly property bool showsPicture: picture.hasIcon || icon.hasIcon || (held.hasIcon && (picture.isLoading || icon.isLoading))

    objectName: "explorerThumbnail"
    implicitHeight: 150
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: Qt.rgba(root.tintColor.r, root.tintColor.g, root.tintColor.b, 0.18)
    }

    Symbol {
        objectName: "thumbnailSymbol"
        anchors.centerIn: parent
        visible: !root.showsPicture
        name: root.card.symbol ?? "doc"
        size: 44
        color: root.tintColor
    }

    // The picture of the previous key while the new one loads.
    FileIcon {
        id: held

        anchors.fill: parent
        anchors.margins: 12
        visible: !picture.hasIcon && !icon.hasIcon && (picture.isLoading || icon.isLoading)
    }

    FileIcon {
        id: icon

        anchors.fill: parent
        anchors.margins: 12
        visible: !picture.hasIcon
        source: root.iconSource
        onHasIconChanged: if (hasIcon && !picture.hasIcon)
            held.source = source
    }

    FileIcon {
        id: picture

        objectName: "thumbnailPicture"
        anchors.fill: parent
        anchors.margins: 12
        source: root.pictureSource
        onHasIconChanged: if (hasIcon)
            held.source = source
    }
}
