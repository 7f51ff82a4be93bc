import QtQuick
import QtQuick.Controls
import Kelvarin.Applications
import Kelvarin.HUD

// The panel of installed apps: the controls, then one row per app (delegates only for the rows in
// view), or an empty state.
Rectangle {
    id: panel

    required property ApplicationsModel model

    width: 430
    radius: 16
    color: Scheme.palette.neutral.step2
    clip: true

    ApplicationsControls {
        id: controls
        width: parent.width
        model: panel.model
    }

    ListView {
        id: list
        objectName: "applicationsList"
        anchors.top: controls.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 6
        spacing: 2
        visible: count > 0
        model: panel.model.rows
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }
        delegate: ApplicationRow {
            width: ListView.view.width
            onChosen: key => panel.model.select(key)
        }
    }

    Column {
        objectName: "applicationsEmpty"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: controls.height / 2
        visible: list.count === 0
        spacing: 10
        Symbol {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "line.3.horizontal.decrease"
            size: 22
            color: Scheme.palette.neutral.step11
        }
        Text {
            textFormat: Text.PlainText
            objectName: "emptyHeadline"
            anchors.horizontalCenter: parent.horizontalCenter
            text: panel.model.search !== "" ? qsTr("No apps match “%1”").arg(panel.model.search) : qsTr("No apps here")
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Scheme.palette.neutral.step12
        }
        HUDButton {
            objectName: "emptyClearSearch"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: panel.model.search !== ""
            text: qsTr("Clear Search")
            onClicked: panel.model.search = ""
        }
    }
}
