import QtQuick
import Kelvarin.HUD

// An icon from the desktop's theme through the file icon provider; `hasIcon` is false while it
// loads and when the theme has none, so the view draws its own fallback.
Item {
    id: root

    property string source
    property int fillMode: Image.PreserveAspectFit
    readonly property bool hasIcon: image.status === Image.Ready && image.implicitWidth > 1
    readonly property bool isLoading: image.status === Image.Loading

    Accessible.ignored: true

    Image {
        id: image

        anchors.fill: parent
        visible: root.hasIcon
        source: FileIcons.ready && root.source !== "" ? root.source : ""
        asynchronous: true
        fillMode: root.fillMode
        smooth: true
        mipmap: true
    }
}
