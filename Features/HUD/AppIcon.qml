import QtQuick
import Kelvarin.HUD

// An application's icon, `side` points square: a rounded neutral placeholder until the icon
// arrives from the image loading thread; when the source changes, the last icon stays until the
// new one is there. `source` is `FileIconProvider::appSource` of the application's path, made
// where the path's exact bytes are known.
Item {
    id: root

    property string source: ""
    property real side: 38
    // The last source that arrived with an icon, drawn while a newer one loads.
    property string shownSource: ""
    readonly property bool loaded: loader.status === Image.Ready && loader.implicitWidth > 1
    readonly property bool hasIcon: loaded || (loader.status !== Image.Ready && previous.status === Image.Ready && previous.implicitWidth > 1)

    implicitWidth: side
    implicitHeight: side
    Accessible.ignored: true

    onSourceChanged: if (source === "")
        shownSource = ""

    Rectangle {
        anchors.fill: parent
        radius: root.side * 0.22
        color: Scheme.palette.neutral.step3
        visible: !root.hasIcon
    }
    Image {
        id: previous

        anchors.fill: parent
        source: root.shownSource
        visible: root.hasIcon && !root.loaded
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        smooth: true
        mipmap: true
        sourceSize.width: 128
        sourceSize.height: 128
    }
    Image {
        id: loader

        anchors.fill: parent
        visible: root.loaded
        asynchronous: true
        source: FileIcons.ready ? root.source : ""
        fillMode: Image.PreserveAspectCrop
        smooth: true
        mipmap: true
        sourceSize.width: 128
        sourceSize.height: 128
        onStatusChanged: {
            if (status === Image.Ready)
                root.shownSource = source.toString();
        }
    }
}
