import QtQuick
import Kelvarin.HUD
import Kelvarin.Duplicates

// The picture of a strip segment: the kind's tint, and over it the copy's own picture placed a
// third down at the middle, else the file's icon from the desktop theme, else the kind's symbol.
// A cloud copy shows only its icon. A new copy keeps the last picture until its own arrives, and an
// answer for an earlier copy never replaces a newer one.
Item {
    id: root

    required property DuplicatesModel model
    property string symbol: "doc"
    // A palette category's name, or "" for neutral step 9.
    property string tint: ""
    property string kind: ""
    // The path's bytes in hex; "" for none.
    property string pathKey: ""
    property bool isCloud: false
    readonly property color tintColor: tint !== "" ? Scheme.palette[tint] : Scheme.palette.neutral.step9
    // The picture itself, asked at twice the longer side (whole points); an icon when there is none.
    readonly property string thumbnailSource: isCloud || pathKey === "" || kind !== "image" ? "" : "image://fileicon/thumb/" + pathKey + "/" + 2 * Math.floor(Math.max(width, height))
    readonly property string iconSource: pathKey === "" ? "" : "image://fileicon/file/" + pathKey
    // What is loading: the picture first, then the icon when that picture failed. The failed
    // picture is remembered by its source, so a new one is tried without a handler writing back
    // into what `wanted` reads (a binding loop). It is written after the answer's handler: a
    // picture another view still holds fails as soon as it is asked, inside the update of `wanted`.
    property string failedSource: ""
    readonly property string wanted: thumbnailSource !== "" && thumbnailSource !== failedSource ? thumbnailSource : iconSource
    // The answer shown, and whether it is the picture (placed) or an icon (56 × 56).
    property string shownSource: ""
    property bool shownIsThumbnail: false
    readonly property bool hasImage: shownSource !== "" && image.status === Image.Ready
    readonly property rect placement: root.model.coverPlacement(width, height, image.implicitWidth, image.implicitHeight)

    // Only while it is still the picture wanted: a later one may have taken its place.
    function markFailed(source: string) {
        if (source === root.thumbnailSource)
            root.failedSource = source;
    }

    clip: true
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(root.tintColor.r, root.tintColor.g, root.tintColor.b, 0.18)
    }

    Symbol {
        anchors.centerIn: parent
        visible: !root.hasImage
        name: root.symbol
        color: root.tintColor
        size: 30
    }

    Image {
        id: image

        objectName: "coverPicture"
        visible: root.hasImage
        source: FileIcons.ready ? root.shownSource : ""
        asynchronous: true
        smooth: true
        fillMode: Image.Stretch
        x: root.shownIsThumbnail ? root.placement.x : (root.width - 56) / 2
        y: root.shownIsThumbnail ? root.placement.y : (root.height - 56) / 2
        width: root.shownIsThumbnail ? root.placement.width : 56
        height: root.shownIsThumbnail ? root.placement.height : 56
    }

    Image {
        id: incoming

        visible: false
        source: FileIcons.ready ? root.wanted : ""
        asynchronous: true
        onStatusChanged: {
            if (source.toString() !== root.wanted || root.wanted === "")
                return;
            const thumbnail = root.wanted === root.thumbnailSource;
            const loaded = status === Image.Ready && implicitWidth > 1;
            if (status !== Image.Ready && status !== Image.Error)
                return;
            if (loaded) {
                root.shownSource = root.wanted;
                root.shownIsThumbnail = thumbnail;
            } else if (thumbnail) {
                Qt.callLater(root.markFailed, root.thumbnailSource);
            } else {
                root.shownSource = "";
            }
        }
    }
}
