import Kelvarin.HUD
import QtQuick
import QtQuick.Window

// The preview of one file in a small window of its own, shown while `isOpen`.
Window {
    id: window

    property bool isOpen: false
    property alias pathHex: content.pathHex
    property alias name: content.name
    property alias sizeText: content.sizeText
    property alias symbol: content.symbol
    property alias tint: content.tint
    property alias triesPicture: content.triesPicture

    signal closeRequested
    signal openRequested

    objectName: "filePreview"
    width: 640
    height: 480
    title: content.name
    visible: isOpen
    onClosing: window.closeRequested()

    FilePreviewContent {
        id: content

        anchors.fill: parent
        isShown: window.visible
        onCloseRequested: window.closeRequested()
        onOpenRequested: window.openRequested()
    }
}
