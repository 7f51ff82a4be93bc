import Kelvarin.Settings
import QtQuick
import Kelvarin.HUD

// The rounded icon tile of the pane list, every row label and every hero. Decoration only: the
// text beside it carries the meaning. Every measure is a share of the side.
Item {
    id: tile

    property string symbol
    // A colour, or a name of one: "accent.11" (ramp step) or "category.documents".
    property color tint: tintName.length > 0 ? tile.resolve(tintName) : Theme.palette.neutral.step11
    property string tintName
    property real side: 24

    readonly property real cornerRadius: side * 0.24
    readonly property real symbolSize: side * 0.64

    function resolve(name) {
        const parts = name.split(".");
        if (parts[0] === "category")
            return Theme.palette.category(parts[1]);
        return Theme.palette.ramp(parts[0]).step(Number(parts[1]));
    }

    implicitWidth: side
    implicitHeight: side
    width: side
    height: side
    Accessible.ignored: true

    Rectangle {
        objectName: "tileGround"
        anchors.fill: parent
        radius: tile.cornerRadius
        gradient: Gradient {
            GradientStop {
                position: 0
                color: Theme.palette.neutral.step4
            }
            GradientStop {
                position: 1
                color: Theme.palette.neutral.step1
            }
        }
    }

    // The sheen fades out by the vertical centre; the lower half is left as it is.
    Rectangle {
        anchors.fill: parent
        radius: tile.cornerRadius
        gradient: Gradient {
            GradientStop {
                position: 0
                color: Theme.palette.neutral.faded(12, 0.12)
            }
            GradientStop {
                position: 0.5
                color: Theme.palette.neutral.faded(12, 0)
            }
            GradientStop {
                position: 1
                color: Theme.palette.neutral.faded(12, 0)
            }
        }
    }

    Symbol {
        objectName: "tileSymbol"
        anchors.centerIn: parent
        name: tile.symbol
        size: tile.symbolSize
        color: tile.tint
    }
}
