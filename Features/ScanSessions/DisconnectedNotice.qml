import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvarin.ScanSessions
import Kelvarin.HUD

// Shown above a screen whose scan session belongs to an ejected disk.
Rectangle {
    id: notice

    property string name
    property date ejectedAt
    property bool hasEjectedAt: false
    property bool showsResult: false
    property bool isPartial: false
    property string startupName
    property bool offersStartup: false

    signal showStartup

    objectName: "disconnectedNotice"
    radius: 10
    // The kit's colours of the scheme in force here: the always-dark Overview draws it dark.
    readonly property HUDPalette ramps: Scheme.palette
    color: ramps.neutral.step3
    implicitHeight: row.implicitHeight + 20
    implicitWidth: row.implicitWidth + 28

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 10

        Symbol {
            Layout.alignment: Qt.AlignTop
            name: "externaldrive.badge.xmark"
            size: 15
            color: notice.ramps.neutral.step11
            Accessible.ignored: true
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            spacing: 2

            Label {
                textFormat: Text.PlainText
                objectName: "title"
                text: DisconnectedNoticeTexts.title(notice.name)
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: notice.ramps.neutral.step12
            }
            Label {
                textFormat: Text.PlainText
                objectName: "detail"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                font.pixelSize: 12
                color: notice.ramps.neutral.step11
                text: DisconnectedNoticeTexts.detail(notice.showsResult, notice.hasEjectedAt ? notice.ejectedAt : new Date(NaN), notice.isPartial)
            }
        }

        Item {
            Layout.minimumWidth: 8
            Layout.fillWidth: true
        }

        Button {
            objectName: "showStartup"
            visible: notice.offersStartup && notice.startupName.length > 0
            flat: true
            text: DisconnectedNoticeTexts.buttonLabel(notice.startupName)
            font.pixelSize: 12
            font.weight: Font.Medium
            palette.buttonText: notice.ramps.accent.step11
            onClicked: notice.showStartup()
        }
    }
}
