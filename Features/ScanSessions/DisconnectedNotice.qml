import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvarin.ScanSessions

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
    color: palette.alternateBase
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

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            spacing: 2

            Label {
                objectName: "title"
                text: DisconnectedNoticeTexts.title(notice.name)
                font.weight: Font.DemiBold
            }
            Label {
                objectName: "detail"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                opacity: 0.8
                text: DisconnectedNoticeTexts.detail(notice.showsResult,
                                                     notice.hasEjectedAt ? notice.ejectedAt : new Date(NaN),
                                                     notice.isPartial)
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
            onClicked: notice.showStartup()
        }
    }
}
