pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kelvarin.HUD

// The folders a scan could not read: the header counts them all, the list shows the first 500.
Column {
    id: root

    required property var values

    signal grantAccess

    objectName: "unreadableFolders"
    padding: 16
    spacing: 12

    Column {
        spacing: 2

        Text {
            textFormat: Text.PlainText
            text: root.values.title ?? ""
            font: HUDType.system(13, Font.DemiBold)
            color: Scheme.palette.neutral.step12
        }

        Text {
            textFormat: Text.PlainText
            objectName: "unreadableHeader"
            text: root.values.header ?? ""
            font: HUDType.callout
            color: Scheme.palette.neutral.step11
        }
    }

    ListView {
        objectName: "unreadableList"
        width: 440
        height: 300
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
        }
        model: root.values.rows ?? []

        delegate: Column {
            id: folder

            required property var modelData

            width: ListView.view.width
            spacing: 1
            bottomPadding: 6

            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: folder.modelData.path
                elide: Text.ElideMiddle
                font: HUDType.system(13)
                color: Scheme.palette.neutral.step12
            }

            Text {
                textFormat: Text.PlainText
                text: folder.modelData.reason
                font: HUDType.system(10)
                color: Scheme.palette.neutral.step11
            }
        }
    }

    FullDiskAccessLink {
        visible: root.values.showsAccessLink ?? false
        onActivated: root.grantAccess()
    }
}
