pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kelvarin.Applications
import Kelvarin.HUD

// The selected app: icon, name, developer and total, its facts, then its data group by group with
// tags, sizes and evidence, with the uninstall control, preview or outcome. Groups open and close
// here only; a new card starts with all of them closed.
Rectangle {
    id: card

    property var values: ({})
    property ApplicationsModel model: null
    property bool deniedFolders: false
    // The groups whose rows are open, by case name.
    property var open: ({})

    signal openRecovery

    function toggle(group, hasItems) {
        if (!hasItems)
            return;
        const next = Object.assign({}, open);
        if (next[group])
            delete next[group];
        else
            next[group] = true;
        open = next;
    }

    radius: 16
    color: Scheme.palette.neutral.step2
    clip: true

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        Column {
            id: content
            x: 24
            y: 22
            width: card.width - 48
            spacing: 18
            bottomPadding: 22

            // Icon, name and developer, the uninstall control and the total. A name that would be
            // cut beside the control gets the header's width: the control moves under it; where even
            // that is too little, the "Running" capsule stands on the developer's line.
            Item {
                id: header
                objectName: "cardHeader"
                readonly property bool isRunning: card.values.isRunning === true
                readonly property real badgeRoom: isRunning ? runningBelow.width + 8 : 0
                readonly property real roomBeside: width - 64 - 16 - 16 - total.width
                readonly property bool controlBelow: control.visible && nameText.implicitWidth + badgeRoom > roomBeside - control.width - 16
                readonly property real nameRoom: roomBeside - (control.visible && !controlBelow ? control.width + 16 : 0)
                readonly property bool badgeBelow: isRunning && nameText.implicitWidth + badgeRoom > nameRoom
                width: parent.width
                height: headerRow.height + (controlBelow ? control.height + 12 : 0)
                Row {
                    id: headerRow
                    width: parent.width
                    spacing: 16
                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        side: 64
                        source: card.values.iconSource ?? ""
                    }
                    Column {
                        id: naming
                        anchors.verticalCenter: parent.verticalCenter
                        width: header.nameRoom
                        spacing: 4
                        Row {
                            spacing: 8
                            Text {
                                id: nameText
                                textFormat: Text.PlainText
                                objectName: "cardName"
                                // A long name ends in an ellipsis before the buttons beside it.
                                width: Math.min(implicitWidth, naming.width - (header.badgeBelow ? 0 : header.badgeRoom))
                                text: card.values.name ?? ""
                                elide: Text.ElideRight
                                font.pixelSize: 22
                                font.bold: true
                                color: Scheme.palette.neutral.step12
                                HoverHandler {
                                    id: nameHover
                                }
                                ToolTipArea {
                                    text: nameText.truncated ? nameText.text : ""
                                    hovered: nameHover.hovered
                                }
                            }
                            RunningCapsule {
                                objectName: "runningBadge"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: header.isRunning && !header.badgeBelow
                            }
                        }
                        Row {
                            spacing: 8
                            RunningCapsule {
                                id: runningBelow
                                objectName: "runningBadgeBelow"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: header.badgeBelow
                            }
                            Text {
                                id: developerText
                                textFormat: Text.PlainText
                                objectName: "cardDeveloper"
                                width: naming.width - (header.badgeBelow ? runningBelow.width + 8 : 0)
                                text: card.values.developer ?? ""
                                elide: Text.ElideRight
                                font.pixelSize: 14
                                color: Scheme.palette.neutral.step11
                                HoverHandler {
                                    id: developerHover
                                }
                                ToolTipArea {
                                    text: developerText.truncated ? developerText.text : ""
                                    hovered: developerHover.hovered
                                }
                            }
                        }
                    }
                    // The control's place beside the name, while it stands there.
                    Item {
                        visible: !header.controlBelow && control.visible
                        width: control.width
                        height: 1
                    }
                    Column {
                        id: total
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            textFormat: Text.PlainText
                            objectName: "cardTotal"
                            anchors.right: parent.right
                            text: card.values.totalText ?? "—"
                            font.pixelSize: 26
                            font.bold: true
                            color: Scheme.palette.neutral.step12
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.right: parent.right
                            text: qsTr("App and its data")
                            font.pixelSize: 11
                            color: Scheme.palette.neutral.step9
                        }
                    }
                }
                UninstallControl {
                    id: control
                    x: header.controlBelow ? header.width - width : header.width - total.width - 16 - width
                    y: header.controlBelow ? headerRow.height + 12 : (headerRow.height - height) / 2
                    visible: card.model !== null
                    values: card.values.control ?? ({})
                    model: card.model
                }
            }

            // Where the app's own file stays: how it is removed, said before anything is pressed.
            Row {
                objectName: "controlNote"
                visible: card.model !== null && ((card.values.control ?? {}).note ?? "") !== ""
                width: parent.width
                spacing: 8
                Symbol {
                    id: noteSymbol
                    name: "lock.fill"
                    size: 11
                    color: Scheme.palette.warning.step11
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width - noteSymbol.width - parent.spacing
                    text: (card.values.control ?? {}).note ?? ""
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: Scheme.palette.neutral.step11
                }
            }

            // Why the last Uninstall added nothing to Review, until dismissed or another app is chosen.
            Rectangle {
                objectName: "uninstallMessage"
                visible: messageText.text !== ""
                width: parent.width
                height: visible ? messageRow.implicitHeight + 20 : 0
                radius: 10
                color: Scheme.palette.warning.step3
                Accessible.role: Accessible.AlertMessage
                Accessible.name: messageText.text
                Row {
                    id: messageRow
                    x: 12
                    y: 10
                    width: parent.width - 24
                    spacing: 10
                    Symbol {
                        id: messageSymbol
                        name: "exclamationmark"
                        size: 12
                        color: Scheme.palette.warning.step11
                    }
                    Text {
                        id: messageText
                        objectName: "uninstallMessageText"
                        textFormat: Text.PlainText
                        width: parent.width - messageSymbol.width - dismiss.width - 2 * parent.spacing
                        text: card.model ? card.model.message : ""
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                        color: Scheme.palette.neutral.step12
                    }
                    RoundSymbolButton {
                        id: dismiss
                        objectName: "dismissMessage"
                        implicitWidth: 22
                        implicitHeight: 22
                        symbol: "xmark"
                        symbolSize: 10
                        symbolColor: Scheme.palette.neutral.step11
                        help: qsTr("Dismiss")
                        onActivated: if (card.model)
                            card.model.dismissMessage()
                    }
                }
            }

            // One row of boxes sharing its width; a value too long for its box is cut in the middle
            // and shows whole on hover.
            Row {
                id: facts
                objectName: "cardFacts"
                readonly property var list: card.values.facts ?? []
                width: parent.width
                spacing: 8
                Repeater {
                    model: facts.list
                    Rectangle {
                        id: factBox
                        required property var modelData
                        objectName: "factBox"
                        width: (facts.width - facts.spacing * (facts.list.length - 1)) / Math.max(facts.list.length, 1)
                        height: factColumn.implicitHeight + 20
                        radius: 10
                        color: Scheme.palette.neutral.step3
                        Column {
                            id: factColumn
                            x: 12
                            y: 10
                            width: parent.width - 24
                            spacing: 3
                            Text {
                                textFormat: Text.PlainText
                                text: factBox.modelData.title
                                font.pixelSize: 11
                                color: Scheme.palette.neutral.step9
                            }
                            Text {
                                textFormat: Text.PlainText
                                objectName: "factValue"
                                width: parent.width
                                text: factBox.modelData.value
                                elide: Text.ElideMiddle
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                color: Scheme.palette.neutral.step12
                            }
                        }
                        // The whole value, however the box cuts it.
                        HoverHandler {
                            id: factHover
                        }
                        ToolTipArea {
                            objectName: "factTip"
                            text: factBox.modelData.value
                            hovered: factHover.hovered
                        }
                    }
                }
            }

            Text {
                textFormat: Text.PlainText
                objectName: "sizesAfterScan"
                visible: card.values.hasFootprint !== true
                text: qsTr("Sizes appear after a scan.")
                font.pixelSize: 14
                color: Scheme.palette.neutral.step11
            }

            Column {
                visible: card.values.hasFootprint === true
                width: parent.width
                spacing: 18

                UninstallOutcomeView {
                    visible: card.values.mode === "outcome"
                    width: parent.width
                    values: card.values.outcome ?? ({})
                    onOpenRecovery: card.openRecovery()
                }
                UninstallPreview {
                    visible: card.values.mode === "preview"
                    width: parent.width
                    segments: card.values.mode === "preview" ? card.values.segments : []
                    goesText: card.values.goesText ?? ""
                    staysText: card.values.staysText ?? ""
                    model: card.model
                }
                FootprintBar {
                    visible: card.values.mode === "bar"
                    width: parent.width
                    segments: card.values.mode === "bar" ? card.values.segments : []
                    model: card.model
                }
                Column {
                    id: groupRows
                    width: parent.width
                    spacing: 2
                    Repeater {
                        model: card.values.groups ?? []
                        FootprintGroupRow {
                            required property var modelData
                            width: groupRows.width
                            group: modelData
                            model: card.model
                            isOpen: card.open[modelData.group] === true
                            onToggle: card.toggle(modelData.group, modelData.hasItems)
                        }
                    }
                }
                FootprintLegend {
                    width: parent.width
                    topPadding: 6
                    kinds: card.values.legend ?? []
                }
                Row {
                    objectName: "uncheckedNote"
                    visible: card.values.uncheckedNote === true
                    spacing: 10
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("The total may be higher than shown.")
                        font.pixelSize: 12
                        color: Scheme.palette.neutral.step11
                    }
                    FullDiskAccessLink {
                        objectName: "readPermissionLink"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: card.deniedFolders
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    visible: card.values.bundleOnly === true
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: qsTr("Nothing in the usual places matches this app. That does not mean it keeps no data elsewhere.")
                    font.pixelSize: 14
                    color: Scheme.palette.neutral.step11
                }
            }
        }
    }
    component RunningCapsule: Rectangle {
        width: runningText.implicitWidth + 16
        height: 20
        radius: 10
        color: Scheme.palette.success.step3
        Text {
            id: runningText
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: qsTr("Running")
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Scheme.palette.success.step11
        }
    }
}
