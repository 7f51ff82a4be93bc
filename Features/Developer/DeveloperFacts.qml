import QtQuick
import Kelvarin.HUD

// The section's header: the developer data in all, what is safe to clean, what to check first,
// how many tools were found, and a notice when items moved since the scan or the scan was stopped.
// The figures and notices are written out, not repeated over a list: the facts come anew with
// every change of the section, and a list would make its items again each time.
Column {
    id: facts

    // "total", "safe", "check", "tools", "hasMovedItems", "isIncomplete" (DeveloperLook::facts).
    required property var facts

    component Figure: Row {
        id: figure

        property string title
        property string value
        property color valueColor: Scheme.palette.neutral.step12
        property bool divided: true

        spacing: 22

        Rectangle {
            visible: figure.divided
            width: 1
            height: column.height
            color: Scheme.palette.neutral.step4
        }

        Column {
            id: column

            objectName: "developerFigure"
            spacing: 3
            Accessible.role: Accessible.StaticText
            Accessible.name: figure.title + ", " + figure.value

            Text {
                textFormat: Text.PlainText
                text: figure.title
                color: Scheme.palette.neutral.step11
                font: HUDType.system(10, Font.DemiBold)
            }

            Text {
                textFormat: Text.PlainText
                text: figure.value
                color: figure.valueColor
                font: HUDType.system(17, Font.DemiBold)
            }
        }
    }

    component Notice: Row {
        id: notice

        property string symbol
        property string text

        objectName: "developerNotice"
        spacing: 6

        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: notice.symbol
            size: 11
            width: 12
            height: 12
            color: Scheme.palette.neutral.step11
        }

        Text {
            textFormat: Text.PlainText
            text: notice.text
            color: Scheme.palette.neutral.step11
            font: HUDType.system(12)
        }
    }

    objectName: "developerFacts"
    spacing: 10

    Row {
        spacing: 34

        Column {
            spacing: 2
            Accessible.role: Accessible.StaticText
            Accessible.name: total.text + ", " + facts.facts.total

            Text {
                id: total
                textFormat: Text.PlainText

                text: qsTr("Developer data")
                color: Scheme.palette.neutral.step11
                font: HUDType.system(12)
            }

            Text {
                textFormat: Text.PlainText
                objectName: "developerTotal"
                text: facts.facts.total
                color: Scheme.palette.neutral.step12
                font: HUDType.system(44, Font.DemiBold)
            }
        }

        Row {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 8
            spacing: 22

            Figure {
                divided: false
                title: qsTr("Safe to clean")
                value: facts.facts.safe
                valueColor: Scheme.palette.success.step11
            }

            Figure {
                title: qsTr("Check first")
                value: facts.facts.check
            }

            Figure {
                title: qsTr("Tools found")
                value: facts.facts.tools
            }
        }
    }

    // Made only when they apply: hidden, their texts and symbols were still laid out and drawn.
    Loader {
        active: facts.facts.hasMovedItems
        visible: active
        sourceComponent: Notice {
            symbol: "trash"
            text: qsTr("Some items are in the Trash now. Scan again to update.")
        }
    }

    Loader {
        active: facts.facts.isIncomplete
        visible: active
        sourceComponent: Notice {
            symbol: "exclamationmark.circle"
            text: qsTr("The scan was stopped, so these numbers are incomplete.")
        }
    }
}
