import QtQuick
import Qt5Compat.GraphicalEffects
import Kelvarin.HUD

// The frame the scan gate and the Full Disk Access card share, always dark: art, scan lines,
// corner brackets, the title with its status line, the section's two views and the action
// block at the bottom. Its slots take items in place, so each reaches the ids of the file that
// declares it:
//   art: MyArt { anchors.fill: parent }   // fills the area the art margins leave
//   leading: Column { ... }               // top left under the title, at its own size
//   trailing: HUDReadoutList { ... }      // top right under the title, at its own size
Item {
    id: frame

    property string title
    property real titleSize: 44
    property real artTop: 0
    property real artLeading: 0
    property real artBottom: 0
    property real artTrailing: 0
    property real bottomPadding: 56
    // How much of what lies behind the frame its dark ground hides: the Overview lets the city
    // that grows during a scan show through.
    property real groundOpacity: 1
    property alias art: artSlot.data
    property alias leading: leadingSlot.data
    property alias trailing: trailingSlot.data
    default property alias actions: actionSlot.data
    property alias statusLine: statusSlot.data
    property alias artOverlay: overlay.data

    Scheme.forced: Scheme.Dark
    implicitWidth: 1100
    implicitHeight: 720

    // Dark colours on a light window would be unreadable: the frame brings its own dark ground.
    Rectangle {
        anchors.fill: parent
        color: Scheme.palette.neutral.step1
        opacity: frame.groundOpacity
    }

    Item {
        anchors.fill: parent
        enabled: false
        Accessible.ignored: true

        Item {
            id: artSlot

            anchors.fill: parent
            anchors.topMargin: frame.artTop
            anchors.leftMargin: frame.artLeading
            anchors.bottomMargin: frame.artBottom
            anchors.rightMargin: frame.artTrailing
        }

        Item {
            id: overlay

            anchors.fill: parent
        }
    }

    Scanlines {
        anchors.fill: parent
    }

    HUDCorners {
        anchors.fill: parent
        anchors.topMargin: 8
        length: 56
    }

    Column {
        id: head

        anchors.top: parent.top
        anchors.topMargin: 40
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 14

        Text {
            textFormat: Text.PlainText
            objectName: "title"
            anchors.horizontalCenter: parent.horizontalCenter
            text: frame.title
            font: HUDType.display(frame.titleSize)
            color: Scheme.palette.signal.step12
            Accessible.role: Accessible.Heading
            Accessible.name: frame.title
            layer.enabled: !Theme.increasedContrast
            layer.effect: DropShadow {
                radius: 18
                samples: 37
                color: Scheme.palette.signal.faded(9, 0.5)
                transparentBorder: true
            }
        }

        Row {
            id: statusSlot

            objectName: "statusLine"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 14
        }
    }

    Item {
        anchors.top: head.bottom
        anchors.topMargin: 24
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 40
        anchors.rightMargin: 40
        height: Math.max(leadingSlot.height, trailingSlot.height)

        Row {
            id: leadingSlot

            anchors.left: parent.left
            anchors.top: parent.top
        }

        Row {
            id: trailingSlot

            anchors.right: parent.right
            anchors.top: parent.top
        }
    }

    Column {
        id: actionSlot

        objectName: "actions"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: frame.bottomPadding
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 14
    }
}
