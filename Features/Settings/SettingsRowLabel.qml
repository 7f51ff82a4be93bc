import Kelvarin.Settings
import QtQuick
import QtQuick.Layouts
import Kelvarin.HUD

// A settings row's label: a 24-point tile, the title and, only when given, a second line.
RowLayout {
    id: label

    property string title
    property string detail
    property string symbol
    property color tint
    property string tintName
    // What the tile says to assistive technologies; a tile without one stays unread.
    property string symbolLabel

    spacing: 10

    SettingsTile {
        objectName: "rowTile"
        Accessible.ignored: label.symbolLabel.length === 0
        Accessible.role: Accessible.Graphic
        Accessible.name: label.symbolLabel
        symbol: label.symbol
        tintName: label.tintName
        tint: label.tintName.length > 0 ? resolve(label.tintName) : label.tint
        side: 24
        Layout.alignment: Qt.AlignVCenter
    }

    ColumnLayout {
        spacing: 2
        Layout.fillWidth: true

        Text {
            textFormat: Text.PlainText
            objectName: "rowTitle"
            text: label.title
            color: Theme.palette.neutral.step12
            font.pixelSize: 13
            elide: Text.ElideMiddle
            Layout.fillWidth: true
        }
        Text {
            textFormat: Text.PlainText
            objectName: "rowDetail"
            visible: label.detail.length > 0
            text: label.detail
            color: Theme.palette.neutral.step11
            font.pixelSize: 11
            elide: Text.ElideMiddle
            Layout.fillWidth: true
        }
    }
}
