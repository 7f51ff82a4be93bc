import QtQuick
import Kelvarin.HUD

// An item kind's icon: the icon of the application that manages it when one is installed, else
// its catalog symbol in a rounded square.
Item {
    id: icon

    required property string symbol
    property string iconSource: ""
    readonly property bool showsApplication: picture.status === Image.Ready && picture.sourceSize.width > 1

    width: 34
    height: 34

    Rectangle {
        anchors.fill: parent
        visible: !icon.showsApplication
        radius: 9
        color: Scheme.palette.neutral.step3

        Symbol {
            anchors.centerIn: parent
            name: icon.symbol
            size: 14
            width: 16
            height: 16
            color: Scheme.palette.neutral.step11
        }
    }

    Image {
        id: picture

        anchors.fill: parent
        visible: icon.showsApplication
        source: FileIcons.ready && icon.iconSource !== "" ? icon.iconSource : ""
        asynchronous: true
        fillMode: Image.PreserveAspectFit
        smooth: true
        Accessible.ignored: true
    }
}
