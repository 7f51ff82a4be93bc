import QtQuick
import Kelvarin.HUD

// A tool's icon: its application's icon when one is installed, else its catalog symbol in the
// tool's colour on a round backdrop.
Item {
    id: icon

    required property string symbol
    required property color tint
    property string iconSource: ""
    property real side: 30
    readonly property bool showsApplication: picture.status === Image.Ready && picture.sourceSize.width > 1

    width: side
    height: side
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        visible: !icon.showsApplication
        radius: icon.side / 2
        color: Scheme.palette.neutral.step4

        Symbol {
            anchors.centerIn: parent
            name: icon.symbol
            size: icon.side * 0.46
            width: size
            height: size
            color: icon.tint
        }
    }

    Image {
        id: picture

        objectName: "toolApplicationIcon"
        anchors.fill: parent
        visible: icon.showsApplication
        source: FileIcons.ready && icon.iconSource !== "" ? icon.iconSource : ""
        asynchronous: true
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
