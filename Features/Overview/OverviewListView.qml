pragma ComponentBehavior: Bound

import Kelvarin.Overview
import QtQuick
import QtQuick.Controls
import Kelvarin.HUD

// List mode: the focused place as a plain list, its trail, header and facts first, then its items
// under "Inside", then whatever `extra` adds. Nothing without a place.
Item {
    id: root

    required property var place
    property Component extra: null
    // The window's toolbar floats over the top of the list: the trail, the way up, starts below it.
    property real topInset: 40

    signal go(int district)
    signal open(double node)

    readonly property bool isPresent: place.isPresent ?? false
    property string wantedSection: ""

    objectName: "overviewList"

    // Scrolls the section of `extra` with that name to the top, as far as the list goes, once it
    // is laid out.
    function showSection(name) {
        root.wantedSection = name;
        Qt.callLater(root.scrollToWanted);
    }
    function scrollToWanted() {
        const sections = extraLoader.item ? (extraLoader.item as Item).children : [];
        for (let i = 0; i < sections.length; ++i) {
            if (sections[i].objectName !== root.wantedSection || !sections[i].visible)
                continue;
            const top = extraLoader.y + sections[i].y;
            flick.contentY = Math.max(-flick.topMargin, Math.min(top - flick.topMargin, flick.contentHeight - flick.height));
        }
        root.wantedSection = "";
    }

    Flickable {
        id: flick

        anchors.fill: parent
        visible: root.isPresent
        topMargin: root.topInset + 12
        contentWidth: width
        contentHeight: body.implicitHeight + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
        }

        Column {
            id: body

            x: 28
            width: Math.min(720, flick.width - 56)
            spacing: 14

            Column {
                objectName: "listHeader"
                width: parent.width
                spacing: 10

                PlaceTrail {
                    visible: (root.place.trail ?? []).length > 0
                    trail: root.place.trail ?? []
                    escapes: root.visible
                    onGo: district => root.go(district)
                }

                Row {
                    spacing: 10

                    PlaceIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        side: 36
                        appIcon: root.place.appIcon ?? ""
                        categoryKey: root.place.categoryKey ?? "other"
                        symbol: root.place.categorySymbol ?? "folder.fill"
                    }

                    Text {
                        textFormat: Text.PlainText
                        objectName: "listTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, body.width - 50)
                        text: root.place.title ?? ""
                        elide: Text.ElideMiddle
                        font: HUDType.system(22, Font.DemiBold)
                        color: Scheme.palette.neutral.step12
                    }
                }

                PlaceFacts {
                    place: root.place
                }
            }

            Column {
                objectName: "insideSection"
                width: parent.width
                spacing: 2

                Text {
                    textFormat: Text.PlainText
                    text: qsTr("Inside")
                    font: HUDType.system(13, Font.DemiBold)
                    color: Scheme.palette.neutral.step11
                    bottomPadding: 4
                }

                Repeater {
                    model: root.place.items ?? []

                    PlaceItemRow {
                        required property var modelData

                        width: body.width
                        item: modelData
                        onOpenNode: node => root.open(node)
                    }
                }
            }

            Loader {
                id: extraLoader
                width: parent.width
                active: root.extra !== null
                sourceComponent: root.extra
            }
        }
    }
}
