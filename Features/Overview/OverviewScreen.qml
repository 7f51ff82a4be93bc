import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Kelvarin.HUD
import Kelvarin.ScanSessions
import Kelvarin.Overview

// The Overview section: the city's place with the caption and its figures at the lower left,
// the facts at the lower right, the state view and the disconnected notice on top. Always dark.
Rectangle {
    id: screen

    required property OverviewModel model
    readonly property var caption: model.caption
    readonly property var note: model.note
    readonly property bool showsHUD: model.showsHUD
    readonly property bool hasSideCard: model.mode !== OverviewModel.List
                                        && (model.scene.focus >= 1 || model.hasCard)

    objectName: "overviewScreen"
    Scheme.forced: Scheme.Dark
    color: Scheme.palette.neutral.step1

    Component.onCompleted: model.running = true
    Component.onDestruction: model.running = false

    Timer {
        interval: 60000
        repeat: true
        running: screen.caption.scanned !== ""
        onTriggered: screen.model.tick()
    }

    // Where the city goes: its ground and the shading bands over it.
    Item {
        anchors.fill: parent
        visible: screen.model.mode !== OverviewModel.List
        Rectangle {
            anchors.fill: parent
            visible: screen.model.isDisconnected
            color: Scheme.palette.neutral.step1
            opacity: 0.55
        }
        Rectangle {
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 120
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.alpha(Scheme.palette.neutral.step1, 0.75) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 220
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Qt.alpha(Scheme.palette.neutral.step1, 0.8) }
            }
        }
    }

    // The caption row: hidden, but kept in the layout, while the HUD or a side card is up.
    Item {
        id: captionRow

        objectName: "captionRow"
        anchors.fill: parent
        anchors.margins: 28
        anchors.leftMargin: 8 + 28
        opacity: screen.model.mode !== OverviewModel.List && !screen.showsHUD && !screen.hasSideCard ? 1 : 0
        enabled: opacity === 1

        Column {
            id: captionColumn

            objectName: "caption"
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            spacing: 2
            layer.enabled: true
            layer.effect: DropShadow { color: Scheme.palette.neutral.step1; radius: 8; samples: 17 }

            Text {
                objectName: "headlineTitle"
                visible: text !== ""
                text: screen.caption.title
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Scheme.palette.neutral.step11
            }
            Row {
                spacing: 12
                visible: screen.caption.value !== ""
                Text {
                    objectName: "headlineValue"
                    text: screen.caption.value
                    font.pixelSize: 44
                    font.weight: Font.DemiBold
                    color: Scheme.palette.neutral.step12
                }
                Text {
                    anchors.baseline: parent.children[0].baseline
                    visible: text !== ""
                    text: screen.caption.extra
                    font.pixelSize: 24
                    font.weight: Font.DemiBold
                    color: Scheme.palette.neutral.step12
                }
            }
            Text {
                objectName: "headlineDetail"
                visible: text !== ""
                text: screen.caption.detail
                font.pixelSize: 20
                color: Scheme.palette.neutral.step11
            }
            Item { width: 1; height: 14; visible: legend.count > 0 }
            Flow {
                width: Math.min(captionRow.width * 0.55, 560)
                spacing: 14
                Repeater {
                    id: legend

                    objectName: "legend"
                    model: screen.model.legend
                    delegate: MouseArea {
                        required property var modelData
                        implicitWidth: entry.implicitWidth
                        implicitHeight: entry.implicitHeight
                        width: implicitWidth
                        height: implicitHeight
                        enabled: modelData.group >= 0
                        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                        onClicked: screen.model.selectCard(modelData.group)
                        Row {
                            id: entry
                            spacing: 6
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 10; height: 10; radius: 3
                                color: modelData.key === "" ? Scheme.palette.neutral.step8
                                     : modelData.key === "other" ? Scheme.palette.neutral.step9
                                     : Scheme.palette[modelData.key]
                            }
                            Text {
                                text: modelData.title
                                font.pixelSize: 13
                                color: modelData.isMuted ? Scheme.palette.neutral.step11 : Scheme.palette.neutral.step12
                            }
                            Text {
                                text: modelData.size
                                font.pixelSize: 13
                                color: Scheme.palette.neutral.step11
                            }
                        }
                    }
                }
            }
            Text {
                objectName: "scannedLine"
                topPadding: 6
                visible: text !== ""
                text: screen.caption.scanned
                font.pixelSize: 13
                color: Scheme.palette.neutral.step11
            }
            Column {
                objectName: "captionNote"
                topPadding: 6
                spacing: 6
                visible: screen.note.isShown
                StatusBadge {
                    visible: screen.note.isDisconnected
                    tone: "protected"
                    title: qsTr("Disconnected")
                    symbol: "externaldrive.badge.xmark"
                }
                Text {
                    visible: screen.note.isNotScanned
                    text: qsTr("Not scanned yet")
                    font.pixelSize: 13
                    color: Scheme.palette.neutral.step11
                }
                Text {
                    visible: screen.note.hasScope
                    text: screen.note.scope
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    color: Scheme.palette.neutral.step11
                }
            }
        }

        Row {
            id: factsRow

            objectName: "facts"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: 28
            layer.enabled: true
            layer.effect: DropShadow { color: Scheme.palette.neutral.step1; radius: 8; samples: 17 }

            Repeater {
                model: screen.model.facts
                delegate: MouseArea {
                    id: fact

                    required property var modelData
                    implicitWidth: factColumn.implicitWidth
                    implicitHeight: factColumn.implicitHeight
                    width: Math.min(implicitWidth, 240)
                    height: implicitHeight
                    enabled: modelData.kind === "largest" || (modelData.kind === "notScanned" && modelData.enabled)
                    onClicked: {
                        if (modelData.kind === "largest")
                            screen.model.selectCard(-1)
                        else
                            unreadablePopup.open()
                    }
                    Column {
                        id: factColumn
                        spacing: 2
                        Row {
                            spacing: 4
                            Symbol {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: fact.modelData.symbol !== undefined
                                name: fact.modelData.symbol ?? ""
                                size: 11
                                color: Scheme.palette.neutral.step11
                            }
                            Text {
                                text: fact.modelData.title
                                font.pixelSize: 13
                                color: Scheme.palette.neutral.step11
                            }
                        }
                        Text {
                            width: Math.min(implicitWidth, 240)
                            text: fact.modelData.value + (fact.modelData.kind === "largest" ? "  ›" : "")
                            elide: Text.ElideMiddle
                            font.pixelSize: 22
                            font.weight: Font.DemiBold
                            color: Scheme.palette.neutral.step12
                        }
                        Text {
                            visible: fact.modelData.showsAccessLink === true
                            text: qsTr("Grant Full Disk Access") + "  ›"
                            font.pixelSize: 13
                            font.weight: Font.Medium
                            color: Scheme.palette.accent.step11
                        }
                    }
                }
            }
        }
    }

    Popup {
        id: unreadablePopup

        objectName: "unreadablePopup"
        readonly property var values: screen.model.unreadable
        x: screen.width - width - 28
        y: screen.height - height - 120
        padding: 16
        background: Rectangle {
            color: Scheme.palette.neutral.step2
            radius: 12
            border.color: Scheme.palette.neutral.step6
        }
        contentItem: Column {
            spacing: 12
            Column {
                spacing: 2
                Text {
                    text: unreadablePopup.values.title
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: Scheme.palette.neutral.step12
                }
                Text {
                    objectName: "unreadableHeader"
                    text: unreadablePopup.values.header
                    font.pixelSize: 13
                    color: Scheme.palette.neutral.step11
                }
            }
            ListView {
                objectName: "unreadableList"
                width: 440
                height: 300
                clip: true
                model: unreadablePopup.values.rows
                delegate: Column {
                    required property var modelData
                    width: ListView.view.width
                    spacing: 1
                    bottomPadding: 6
                    Text {
                        width: parent.width
                        text: modelData.path
                        elide: Text.ElideMiddle
                        color: Scheme.palette.neutral.step12
                    }
                    Text {
                        text: modelData.reason
                        font.pixelSize: 11
                        color: Scheme.palette.neutral.step11
                    }
                }
            }
        }
    }

    OverviewStateView {
        anchors.fill: parent
        model: screen.model
    }

    DisconnectedNotice {
        readonly property var values: screen.model.disconnected
        visible: screen.model.isDisconnected
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 12
        anchors.rightMargin: 16
        width: Math.min(520, parent.width - 16)
        name: values.name
        ejectedAt: values.ejectedAt
        hasEjectedAt: values.hasEjectedAt
        showsResult: values.showsResult
        isPartial: values.isPartial
        startupName: values.startupName
        offersStartup: values.offersStartup
        onShowStartup: screen.model.showStartup()
    }

    Shortcut {
        sequence: "Escape"
        enabled: screen.model.hasCard
        onActivated: screen.model.closeCard()
    }
}
