pragma ComponentBehavior: Bound

import Kelvarin.Overview
import QtQuick
import QtQuick.Controls
import Kelvarin.HUD

// The card of the folder the city flew into: where it lies, what it is and holds, and its largest
// contents, each folder a way one level further down.
Item {
    id: root

    required property var place

    signal go(int district)
    signal open(double node)
    signal openInExplorer
    signal reveal

    readonly property real padding: 18
    readonly property real maximumHeight: 620

    objectName: "placeCard"
    width: 320
    height: Math.min(maximumHeight, column.implicitHeight + 2 * padding)
    Accessible.role: Accessible.Grouping
    Accessible.name: place.title ?? ""

    CardSurface {
        anchors.fill: parent
    }

    Column {
        id: column

        readonly property real fixedHeight: header.implicitHeight + facts.implicitHeight + inside.implicitHeight + 3 * spacing

        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding
        spacing: 16

        Column {
            id: header

            width: parent.width
            spacing: 12

            Item {
                width: parent.width
                height: Math.max(trail.implicitHeight, closeButton.implicitHeight)

                PlaceTrail {
                    id: trail

                    width: Math.min(implicitWidth, parent.width - 30)
                    clip: true
                    trail: root.place.trail ?? []
                    onGo: district => root.go(district)
                }

                CardCloseButton {
                    id: closeButton

                    objectName: "closeButton"
                    anchors.right: parent.right
                    onActivated: root.go(0)
                }
            }

            Row {
                width: parent.width
                spacing: 12

                PlaceIcon {
                    id: icon

                    anchors.verticalCenter: parent.verticalCenter
                    side: 40
                    appIcon: root.place.appIcon ?? ""
                    categoryKey: root.place.categoryKey ?? "other"
                    symbol: root.place.categorySymbol ?? "folder.fill"
                }

                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - icon.width - 2 * 32 - 4 * 12
                    spacing: 2

                    Text {
                        textFormat: Text.PlainText
                        objectName: "placeTitle"
                        width: parent.width
                        text: root.place.title ?? ""
                        wrapMode: Text.WrapAnywhere
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font: HUDType.system(17, Font.DemiBold)
                        color: Scheme.palette.neutral.step12
                    }

                    Text {
                        textFormat: Text.PlainText
                        objectName: "placeCategory"
                        text: root.place.categoryTitle ?? ""
                        font: HUDType.callout
                        color: Scheme.palette.neutral.step11
                    }
                }

                RoundSymbolButton {
                    objectName: "openInExplorer"
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "square.grid.3x3.square"
                    help: qsTr("Open in Explorer")
                    onActivated: root.openInExplorer()
                }

                ShowInFinderButton {
                    anchors.verticalCenter: parent.verticalCenter
                    onActivated: root.reveal()
                }
            }
        }

        PlaceFacts {
            id: facts

            place: root.place
        }

        Text {
            id: inside
            textFormat: Text.PlainText

            text: qsTr("Inside")
            font: HUDType.system(13, Font.DemiBold)
            color: Scheme.palette.neutral.step12
        }

        ListView {
            id: list

            objectName: "placeList"
            width: parent.width
            height: Math.max(0, Math.min(contentHeight, root.maximumHeight - 2 * root.padding - column.fixedHeight))
            clip: true
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                id: listBar
                policy: ScrollBar.AlwaysOn
                visible: list.visibleArea.heightRatio < 0.999
            }
            model: root.place.items ?? []

            // The rows stop short of the scroll bar, so it never covers their sizes.
            delegate: PlaceItemRow {
                required property var modelData

                width: ListView.view.width - (listBar.visible ? listBar.width + 4 : 0)
                item: modelData
                onOpenNode: node => root.open(node)
            }
        }
    }
}
