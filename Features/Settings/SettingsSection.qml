import Kelvarin.Settings
import QtQuick
import QtQuick.Layouts
import Kelvarin.HUD

// One section of a grouped form: an optional header, the rows on a rounded ground, an optional footer.
ColumnLayout {
    id: section

    property string header
    property string footer
    default property alias content: body.data
    property alias footerItems: footerColumn.data

    spacing: 6
    Layout.fillWidth: true

    Text {
        textFormat: Text.PlainText
        visible: section.header.length > 0
        text: section.header
        color: Theme.palette.neutral.step11
        font.pixelSize: 12
        font.bold: true
        Layout.leftMargin: 10
    }
    Rectangle {
        color: Theme.palette.neutral.step2
        border.color: Theme.palette.neutral.step5
        radius: 8
        Layout.fillWidth: true
        implicitHeight: body.implicitHeight + 16

        ColumnLayout {
            id: body
            anchors.fill: parent
            anchors.margins: 8
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 8
        }
    }
    ColumnLayout {
        id: footerColumn
        spacing: 6
        Layout.fillWidth: true
        Layout.leftMargin: 10

        Text {
            textFormat: Text.PlainText
            visible: section.footer.length > 0
            text: section.footer
            color: Theme.palette.neutral.step11
            font.pixelSize: 11
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
    }
}
