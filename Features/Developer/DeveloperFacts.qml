import QtQuick
import Kelvarin.HUD

// The section's header: the developer data in all, what is safe to clean, what to check first,
// how many tools were found, and a notice when items moved since the scan or the scan was stopped.
Column {
    id: facts

    // "total", "safe", "check", "tools", "hasMovedItems", "isIncomplete" (DeveloperLook::facts).
    required property var facts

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

                text: qsTr("Developer data")
                color: Scheme.palette.neutral.step11
                font: HUDType.system(12)
            }

            Text {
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

            Repeater {
                model: [{
                        "title": qsTr("Safe to clean"),
                        "value": facts.facts.safe,
                        "color": Scheme.palette.success.step11
                    }, {
                        "title": qsTr("Check first"),
                        "value": facts.facts.check,
                        "color": Scheme.palette.neutral.step12
                    }, {
                        "title": qsTr("Tools found"),
                        "value": facts.facts.tools,
                        "color": Scheme.palette.neutral.step12
                    }]

                Row {
                    id: figure

                    required property var modelData
                    required property int index

                    spacing: 22

                    Rectangle {
                        visible: figure.index > 0
                        width: 1
                        height: column.height
                        color: Scheme.palette.neutral.step4
                    }

                    Column {
                        id: column

                        objectName: "developerFigure"
                        spacing: 3
                        Accessible.role: Accessible.StaticText
                        Accessible.name: figure.modelData.title + ", " + figure.modelData.value

                        Text {
                            text: figure.modelData.title
                            color: Scheme.palette.neutral.step11
                            font: HUDType.system(10, Font.DemiBold)
                        }

                        Text {
                            text: figure.modelData.value
                            color: figure.modelData.color
                            font: HUDType.system(17, Font.DemiBold)
                        }
                    }
                }
            }
        }
    }

    Repeater {
        model: [{
                "shown": facts.facts.hasMovedItems,
                "symbol": "trash",
                "text": qsTr("Some items are in the Trash now. Scan again to update.")
            }, {
                "shown": facts.facts.isIncomplete,
                "symbol": "exclamationmark.circle",
                "text": qsTr("The scan was stopped, so these numbers are incomplete.")
            }]

        Row {
            id: notice

            required property var modelData

            objectName: "developerNotice"
            visible: notice.modelData.shown
            spacing: 6

            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: notice.modelData.symbol
                size: 11
                width: 12
                height: 12
                color: Scheme.palette.neutral.step11
            }

            Text {
                text: notice.modelData.text
                color: Scheme.palette.neutral.step11
                font: HUDType.system(12)
            }
        }
    }
}
