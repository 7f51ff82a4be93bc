import QtQuick
import Kelvarin.Applications
import Kelvarin.HUD

// Before anything happens: how much of the footprint would go and how much would stay.
Column {
    id: preview

    property var segments: []
    property string goesText
    property string staysText
    property ApplicationsModel model: null

    spacing: 8

    FootprintBar {
        width: parent.width
        segments: preview.segments
        model: preview.model
    }
    Item {
        width: parent.width
        height: goes.implicitHeight
        Text {
            id: goes
            textFormat: Text.PlainText
            objectName: "previewGoes"
            text: preview.goesText + qsTr(" goes")
            font.pixelSize: 12
            color: Scheme.palette.neutral.step11
        }
        Text {
            textFormat: Text.PlainText
            anchors.right: parent.right
            text: qsTr("stays ") + preview.staysText
            font.pixelSize: 12
            color: Scheme.palette.neutral.step11
        }
    }
}
