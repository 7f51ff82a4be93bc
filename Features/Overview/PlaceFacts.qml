import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// A place's size, files and folders.
Row {
    id: root

    required property var place

    objectName: "placeFacts"
    spacing: 14

    Fact {
        objectName: "placeSize"
        title: qsTr("Size")
        value: root.place.size ?? ""
    }

    Rectangle {
        width: 1
        height: parent.height
        color: Scheme.palette.neutral.step6
    }

    Fact {
        objectName: "placeFiles"
        title: qsTr("Files")
        value: root.place.files ?? ""
    }

    Rectangle {
        width: 1
        height: parent.height
        color: Scheme.palette.neutral.step6
    }

    Fact {
        objectName: "placeFolders"
        title: qsTr("Folders")
        value: root.place.folders ?? ""
    }
}
