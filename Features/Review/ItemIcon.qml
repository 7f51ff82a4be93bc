import Kelvarin.Review
import QtQuick
import Kelvarin.HUD

// The square icon of a Review label: the owner application's icon when its source resolves to one,
// else its initial on a neutral circle; else, for a developer tool, the tool's symbol
// in the tool's colour; else the label's symbol.
Item {
    id: icon

    property string symbol: ""
    property string ownerName: ""
    // The owner application's icon source (FileIconProvider::appSource of its path), "" for none.
    property string ownerIcon: ""
    // A developer tool: its ecosystem id, catalog symbol and colour (a category name, "" for neutral).
    property string ecosystem: ""
    property string toolSymbol: ""
    property string toolTint: ""
    property real side: 32
    // The owner application's own icon is shown in place of the disc.
    readonly property bool showsAppIcon: ownerIcon.visible

    readonly property bool isTool: ownerName === "" && ecosystem !== ""
    readonly property string shownSymbol: isTool && toolSymbol !== "" ? toolSymbol : symbol
    readonly property color glyphColor: isTool ? (toolTint !== "" ? Scheme.palette.category(toolTint) : Scheme.palette.neutral.step9) : Scheme.palette.neutral.step11

    implicitWidth: side
    implicitHeight: side
    Accessible.ignored: true

    AppIcon {
        id: ownerIcon
        anchors.fill: parent
        side: icon.side
        source: icon.ownerName !== "" ? icon.ownerIcon : ""
        visible: hasIcon
    }
    Rectangle {
        anchors.fill: parent
        visible: !ownerIcon.visible
        radius: width / 2
        color: Scheme.palette.neutral.step4
        Symbol {
            id: glyph
            anchors.centerIn: parent
            name: icon.shownSymbol !== "" ? icon.shownSymbol : "doc"
            size: icon.side * 0.46
            color: icon.glyphColor
            visible: known && icon.ownerName === ""
        }
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            visible: !glyph.visible
            text: (icon.ownerName !== "" ? icon.ownerName : icon.ecosystem !== "" ? icon.ecosystem : "?").charAt(0).toUpperCase()
            font.pixelSize: icon.side * 0.46
            font.weight: Font.DemiBold
            color: icon.glyphColor
        }
    }
}
