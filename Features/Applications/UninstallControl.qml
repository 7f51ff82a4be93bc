import QtQuick
import QtQuick.Controls
import Kelvarin.Applications
import Kelvarin.HUD

// Why an app cannot be uninstalled here, or the Uninstall button that sends it and its data to
// Review; before the button, for an app whose own file stays, the chip that shows it in its folder.
Row {
    id: control

    // The card's control values: {step, systemHelp, scanHelp, buttonHelp, chip, chipHelp, uninstalling,
    // inReview, gone, goneHelp, note}.
    property var values: ({})
    property ApplicationsModel model: null
    readonly property bool busy: values.uninstalling === true
    readonly property bool inReview: values.inReview === true
    // The app itself is gone (in the Trash, or removed by its tool): nothing is left to uninstall.
    readonly property bool gone: values.gone === true

    spacing: 8

    component Chip: Rectangle {
        id: chip
        property string symbol
        property string title
        property color tint
        property string help
        property bool enabled: true
        signal clicked
        implicitWidth: chipRow.implicitWidth + 24
        implicitHeight: 30
        radius: 15
        color: Scheme.palette.neutral.step3
        Accessible.role: Accessible.Button
        Accessible.name: title
        Accessible.description: help
        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 6
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: chip.symbol
                size: 11
                color: chip.tint
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: chip.title
                font.pixelSize: 13
                color: Scheme.palette.neutral.step11
            }
        }
        MouseArea {
            id: hover
            anchors.fill: parent
            hoverEnabled: true
            onClicked: if (chip.enabled)
                chip.clicked()
            ToolTipArea {
                text: chip.help
                hovered: hover.containsMouse
            }
        }
    }

    Chip {
        objectName: "systemChip"
        anchors.verticalCenter: parent.verticalCenter
        visible: control.values.step === "system"
        enabled: false
        symbol: "lock.fill"
        title: qsTr("System")
        tint: Scheme.palette.neutral.step11
        help: control.values.systemHelp ?? ""
    }
    Chip {
        objectName: "showInFolderChip"
        anchors.verticalCenter: parent.verticalCenter
        visible: control.values.step === "uninstall" && control.values.chip === true
        symbol: "lock.fill"
        title: qsTr("Show in Finder")
        tint: Scheme.palette.warning.step11
        help: control.values.chipHelp ?? ""
        onClicked: if (control.model)
            control.model.revealSelected()
    }
    Rectangle {
        id: button
        objectName: "uninstallButton"
        readonly property bool enabled: control.values.step === "uninstall" && !control.busy && !control.inReview && !control.gone
        anchors.verticalCenter: parent.verticalCenter
        visible: control.values.step === "uninstall" || control.values.step === "scanFirst"
        implicitWidth: buttonRow.implicitWidth + 28
        implicitHeight: 32
        radius: 16
        color: Scheme.palette.neutral.step5
        opacity: enabled ? 1 : 0.5
        Accessible.role: Accessible.Button
        Accessible.name: label.text
        Row {
            id: buttonRow
            anchors.centerIn: parent
            spacing: 7
            BusyIndicator {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.busy
                running: visible
                implicitWidth: 14
                implicitHeight: 14
            }
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                visible: !control.busy
                name: control.inReview ? "tray.full" : "trash"
                size: 13
                color: Scheme.palette.neutral.step12
            }
            Text {
                id: label
                textFormat: Text.PlainText
                objectName: "uninstallLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: control.inReview ? qsTr("In Review") : qsTr("Uninstall")
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Scheme.palette.neutral.step12
            }
        }
        MouseArea {
            id: hover
            anchors.fill: parent
            hoverEnabled: true
            onClicked: if (button.enabled && control.model)
                control.model.uninstallSelected()
            ToolTipArea {
                text: control.values.step === "scanFirst" ? control.values.scanHelp ?? "" : control.gone ? control.values.goneHelp ?? "" : control.values.buttonHelp ?? ""
                hovered: hover.containsMouse
            }
        }
    }
}
