pragma ComponentBehavior: Bound

import Kelvarin.Overview
import Kelvarin.ScanSessions
import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Kelvarin.HUD

// The facts at the lower right: used and purgeable space, what the scan could not count (with the
// folders it could not read) and the largest consumer.
Row {
    id: root

    required property OverviewModel model

    signal grantAccess

    objectName: "facts"
    spacing: 28
    layer.enabled: true
    layer.effect: DropShadow {
        color: Scheme.palette.neutral.step1
        radius: 8
        samples: 17
        transparentBorder: true
    }

    Repeater {
        model: root.model.facts

        Column {
            id: fact

            required property var modelData
            readonly property bool isNotScanned: modelData.kind === "notScanned"

            objectName: "fact-" + modelData.kind
            spacing: 4

            Item {
                objectName: "factButton"
                implicitWidth: factView.implicitWidth
                implicitHeight: factView.implicitHeight
                Accessible.role: fact.isNotScanned ? Accessible.Button : Accessible.StaticText
                Accessible.name: fact.modelData.title
                Accessible.description: fact.isNotScanned ? qsTr("Lists the folders that could not be read") : ""

                Fact {
                    id: factView

                    title: fact.modelData.title
                    value: fact.modelData.value
                    symbol: fact.modelData.symbol ?? ""
                    opacity: fact.isNotScanned && !fact.modelData.enabled ? 0.75 : 1
                }

                HoverHandler {
                    id: hover

                    enabled: fact.isNotScanned
                }

                TapHandler {
                    enabled: fact.isNotScanned && fact.modelData.enabled
                    onTapped: unreadable.open()
                }

                ToolTipArea {
                    text: fact.isNotScanned ? qsTr("Used space the scan could not count: folders it could not read, and other volumes on the same disk. Files that share blocks (APFS clones) count in full, so this is an estimate. Sizes can differ from Finder's: they count space on disk, a hard-linked file once, and purgeable space apart.") : ""
                    hovered: hover.hovered
                }
            }

            FullDiskAccessLink {
                visible: fact.modelData.showsAccessLink === true
                onActivated: root.grantAccess()
            }
        }
    }

    LargestFact {
        objectName: "largestFact"
        presenter: root.model.presenter
    }

    Popup {
        id: unreadable

        objectName: "unreadablePopup"
        parent: root
        x: root.width - width
        y: -height - 12
        padding: 0
        background: Rectangle {
            color: Scheme.palette.neutral.step2
            radius: 12
            border.color: Scheme.palette.neutral.step6
        }
        contentItem: UnreadableFoldersView {
            values: root.model.unreadable
            onGrantAccess: root.grantAccess()
        }
    }
}
