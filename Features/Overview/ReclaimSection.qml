pragma ComponentBehavior: Bound

import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// The list's reclaim section: the Safe to clean total, "Add to Review" and one row per group;
// a row opens its rule where it is cleaned.
Column {
    id: root

    property var view: ({})
    // Why the last "Add to Review" added nothing; empty for none.
    property string note

    signal addToReview
    signal open(int index)

    objectName: "reclaimSection"
    spacing: 6

    Item {
        width: parent.width
        height: header.implicitHeight

        Text {
            id: header
            textFormat: Text.PlainText

            text: root.view.header ?? ""
            font: HUDType.system(13, Font.DemiBold)
            color: Scheme.palette.neutral.step11
        }
        CardLink {
            anchors.right: parent.right
            anchors.verticalCenter: header.verticalCenter
            title: qsTr("Add to Review")
            onActivated: root.addToReview()
        }
    }

    Text {
        objectName: "reclaimNote"
        visible: root.note !== ""
        width: parent.width
        text: root.note
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignRight
        font: HUDType.system(12)
        color: Scheme.palette.neutral.step11
    }

    Repeater {
        model: root.view.groups ?? []

        ReclaimRow {
            id: row

            required property var modelData
            required property int index

            objectName: "reclaimRow"
            width: root.width
            group: modelData
            Accessible.onPressAction: root.open(index)

            TapHandler {
                onTapped: root.open(row.index)
            }
        }
    }
}
