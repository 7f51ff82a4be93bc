import QtQuick
import Kelvarin.HUD

// Under the caches group's card: the part of the caches folder no rule recognizes, its size, and a
// way to look at it in the file manager.
Rectangle {
    id: root

    required property string bytesText

    // Asks the host to show the caches folder in the file manager.
    signal reveal

    objectName: "unidentifiedCachesRow"
    implicitHeight: row.implicitHeight + 36
    radius: 16
    color: Scheme.palette.neutral.step2
    Accessible.role: Accessible.StaticText
    Accessible.name: qsTr("Unidentified caches") + " " + root.bytesText

    Row {
        id: row

        anchors.fill: parent
        anchors.margins: 18
        spacing: 14

        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: "lock.fill"
            size: 14
            width: 16
            height: 16
            color: Scheme.palette.neutral.step11
            Accessible.ignored: true
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            width: row.width - 14 * 3 - 16 - reveal.width - size.width

            Text {
                textFormat: Text.PlainText
                text: qsTr("Unidentified caches")
                color: Scheme.palette.neutral.step12
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }

            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: qsTr("No rule says what these hold or whether an app needs them offline")
                color: Scheme.palette.neutral.step11
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }

        Text {
            id: reveal
            textFormat: Text.PlainText

            objectName: "revealCaches"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Show in Finder")
            color: Scheme.palette.signal.step11
            font.pixelSize: 13
            Accessible.role: Accessible.Link
            Accessible.name: text

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.reveal()
            }
        }

        Text {
            id: size
            textFormat: Text.PlainText

            anchors.verticalCenter: parent.verticalCenter
            text: root.bytesText
            color: Scheme.palette.neutral.step12
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
    }
}
