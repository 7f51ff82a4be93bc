pragma ComponentBehavior: Bound

import QtQuick
import Kelvarin.HUD
import Kelvarin.Developer

// A project's card on the time strip: its name and place, what it holds, its last change and
// whether it counts as inactive, then the choices to keep it active for a while or for ever, go
// back to the default threshold, or ignore it. Every choice closes the card first.
Item {
    id: card

    required property DeveloperSection section
    required property int dotIndex
    required property int threshold
    // Read again on every change of the section (a folder found missing, a keep date), not only
    // of the dots.
    readonly property var values: (section.face, section.dotCount, section.projectCard(dotIndex, threshold))

    signal closed

    function decide(action) {
        card.closed();
        action();
    }

    objectName: "developerProjectCard"
    implicitWidth: Math.max(360, body.implicitWidth + 32)
    implicitHeight: body.implicitHeight + 32

    Column {
        id: body

        x: 16
        y: 16
        width: card.width - 32
        spacing: 14

        Item {
            width: parent.width
            height: Math.max(names.implicitHeight, reveal.height)

            Column {
                id: names

                anchors.left: parent.left
                anchors.right: reveal.left
                anchors.rightMargin: 12
                spacing: 2

                Text {
                    textFormat: Text.PlainText
                    objectName: "projectName"
                    width: parent.width
                    text: card.values.name ?? ""
                    elide: Text.ElideMiddle
                    color: Scheme.palette.neutral.step12
                    font: HUDType.system(13, Font.DemiBold)
                }

                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: card.values.path ?? ""
                    elide: Text.ElideMiddle
                    color: Scheme.palette.neutral.step11
                    font: HUDType.system(11)
                }
            }

            ShowInFinderButton {
                id: reveal

                objectName: "revealProject"
                anchors.right: parent.right
                enabled: card.values.canReveal ?? false
                Accessible.name: card.values.revealLabel ?? ""
                onActivated: card.section.revealProject(card.dotIndex)
            }
        }

        Row {
            spacing: 16

            Fact {
                title: card.values.holdsTitle ?? ""
                value: card.values.sizeText ?? ""
            }

            Rectangle {
                width: 1
                height: 30
                color: Scheme.palette.neutral.step5
            }

            Fact {
                title: qsTr("Last change")
                value: card.values.lastChange ?? ""
            }

            Rectangle {
                width: 1
                height: 30
                color: Scheme.palette.neutral.step5
            }

            DeveloperStatusLabel {
                objectName: "projectStatus"
                anchors.verticalCenter: parent.verticalCenter
                status: card.section.statusLook(card.values.isPast ? "check" : "inUse")
            }
        }

        Row {
            objectName: "keptLine"
            visible: (card.values.keptText ?? "") !== ""
            spacing: 5

            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "pin.fill"
                size: 11
                width: 12
                height: 12
                color: Scheme.palette.accent.step11
            }

            Text {
                textFormat: Text.PlainText
                text: card.values.keptText ?? ""
                color: Scheme.palette.accent.step11
                font: HUDType.system(11)
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Scheme.palette.neutral.step5
        }

        Column {
            spacing: 6

            Text {
                textFormat: Text.PlainText
                text: qsTr("Keep active for")
                color: Scheme.palette.neutral.step11
                font: HUDType.system(11, Font.DemiBold)
            }

            Row {
                spacing: 6

                Repeater {
                    model: [30, 90, 180, 365]

                    Chip {
                        required property int modelData

                        objectName: "keep-" + modelData
                        text: card.section.daysText(modelData)
                        onActivated: card.decide(() => card.section.keepActive(card.dotIndex, modelData))
                    }
                }

                Chip {
                    objectName: "keep-always"
                    text: qsTr("Always")
                    onActivated: card.decide(() => card.section.keepForEver(card.dotIndex))
                }
            }
        }

        Item {
            width: parent.width
            height: ignore.height

            Text {
                textFormat: Text.PlainText
                objectName: "useDefault"
                anchors.verticalCenter: parent.verticalCenter
                visible: (card.values.useDefaultText ?? "") !== ""
                text: card.values.useDefaultText ?? ""
                color: Scheme.palette.accent.step11
                font: HUDType.system(12)
                Accessible.role: Accessible.Link
                Accessible.name: text
                Accessible.onPressAction: card.decide(() => card.section.useDefault(card.dotIndex))

                TapHandler {
                    onTapped: card.decide(() => card.section.useDefault(card.dotIndex))
                }
            }

            Rectangle {
                id: ignore

                objectName: "ignoreProject"
                anchors.right: parent.right
                width: ignoreRow.implicitWidth + 18
                height: 24
                radius: 6
                color: ignoreHover.hovered ? Scheme.palette.neutral.step4 : Scheme.palette.neutral.step3
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Ignore")
                Accessible.description: qsTr("Never suggest this project, and leave it out of every total")
                Accessible.onPressAction: card.decide(() => card.section.ignore(card.dotIndex))

                Row {
                    id: ignoreRow

                    anchors.centerIn: parent
                    spacing: 5

                    Text {
                        textFormat: Text.PlainText
                        text: qsTr("Ignore")
                        color: Scheme.palette.neutral.step12
                        font: HUDType.system(12)
                    }

                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "eye.slash"
                        size: 11
                        width: 14
                        height: 12
                        color: Scheme.palette.neutral.step12
                    }
                }

                HoverHandler {
                    id: ignoreHover
                }
                TapHandler {
                    onTapped: card.decide(() => card.section.ignore(card.dotIndex))
                }
                ToolTipArea {
                    text: qsTr("Never suggest this project, and leave it out of every total")
                    hovered: ignoreHover.hovered
                }
            }
        }
    }

    component Fact: Column {
        property string title
        property string value

        spacing: 2
        Accessible.role: Accessible.StaticText
        Accessible.name: title + ", " + value

        Text {
            textFormat: Text.PlainText
            text: parent.title
            color: Scheme.palette.neutral.step11
            font: HUDType.system(11, Font.DemiBold)
        }

        Text {
            textFormat: Text.PlainText
            text: parent.value
            color: Scheme.palette.neutral.step12
            font: HUDType.system(12)
        }
    }

    component Chip: Rectangle {
        id: chip

        property string text

        signal activated

        width: label.implicitWidth + 18
        height: label.implicitHeight + 8
        radius: height / 2
        color: chipHover.hovered ? Scheme.palette.neutral.step4 : Scheme.palette.neutral.step3
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: chip.activated()

        Text {
            id: label
            textFormat: Text.PlainText

            anchors.centerIn: parent
            text: chip.text
            color: Scheme.palette.neutral.step12
            font: HUDType.system(11, Font.DemiBold)
        }

        HoverHandler {
            id: chipHover
        }
        TapHandler {
            onTapped: chip.activated()
        }
    }
}
