import Kelvarin.Settings
import QtQuick
import QtQuick.Layouts
import Kelvarin.HUD

// The header of a pane: a large tile, the pane's title and its description (or the detail given).
ColumnLayout {
    id: hero

    required property SettingsModel model
    property string pane
    property string detail

    spacing: 8
    Layout.fillWidth: true
    Layout.topMargin: 18
    Layout.bottomMargin: 18

    SettingsTile {
        symbol: hero.model.symbolOf(hero.pane)
        tintName: hero.model.tintOf(hero.pane)
        side: 64
        Layout.alignment: Qt.AlignHCenter
        Layout.bottomMargin: 4
    }
    Text {
        textFormat: Text.PlainText
        objectName: "heroTitle"
        text: hero.model.titleOf(hero.pane)
        color: Theme.palette.neutral.step12
        font.pixelSize: 22
        font.bold: true
        Accessible.role: Accessible.Heading
        Accessible.name: text
        Layout.alignment: Qt.AlignHCenter
    }
    Text {
        textFormat: Text.PlainText
        objectName: "heroDetail"
        text: hero.detail.length > 0 ? hero.detail : hero.model.detailOf(hero.pane)
        color: Theme.palette.neutral.step11
        font.pixelSize: 14
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        Layout.fillWidth: true
    }
}
