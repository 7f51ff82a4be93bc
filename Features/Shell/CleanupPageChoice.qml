import QtQuick
import Kelvarin.HUD

// The Cleanup section's two pages, System Cleanup and the Trash, bound to the navigator's page.
Row {
    id: root

    required property var navigator

    objectName: "cleanupPageChoice"
    spacing: 2
    Accessible.role: Accessible.PageTabList
    Accessible.name: qsTr("Cleanup page")

    Repeater {
        model: [
            { page: "system", symbol: "sparkles", title: qsTr("System Cleanup") },
            { page: "trash", symbol: "trash", title: qsTr("Trash") }
        ]

        Rectangle {
            required property var modelData
            readonly property bool chosen: root.navigator && root.navigator.cleanupPage === modelData.page

            objectName: "page-" + modelData.page
            width: pageTitle.implicitWidth + 36
            height: 26
            radius: 8
            color: chosen ? Scheme.palette.signal.faded(11, 0.22) : "transparent"
            Accessible.role: Accessible.PageTab
            Accessible.name: modelData.title
            Accessible.checked: chosen
            Accessible.onPressAction: root.navigator.cleanupPage = modelData.page

            Row {
                anchors.centerIn: parent
                spacing: 6
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: modelData.symbol
                    size: 13
                    color: chosen ? Scheme.palette.signal.step11 : Scheme.palette.neutral.step11
                }
                Text {
                    id: pageTitle
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.title
                    font.pixelSize: 12
                    color: chosen ? Scheme.palette.signal.step11 : Scheme.palette.neutral.step11
                }
            }
            TapHandler { onTapped: root.navigator.cleanupPage = parent.modelData.page }
        }
    }
}
