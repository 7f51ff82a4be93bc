import Kelvarin.HUD
import Kelvarin.LargeFiles
import QtQuick
import QtQuick.Controls

// "Show files over": any whole number of MB (MiB in binary units) as the threshold. Return is
// "Show", Escape "Cancel"; while the field holds no whole number "Show" does nothing.
Dialog {
    id: sheet

    required property LargeFilesSection section
    readonly property bool canShow: section.sheetCanApply(field.text)

    objectName: "thresholdSheet"
    modal: true
    width: 320
    padding: 20
    anchors.centerIn: Overlay.overlay
    closePolicy: Popup.NoAutoClose

    // Each opening starts from the current threshold in whole units, rounded down.
    onAboutToShow: {
        field.text = Number(section.sheetStart()).toLocaleString(Qt.locale(), "f", 0);
        field.forceActiveFocus();
        field.selectAll();
    }

    function show() {
        if (!canShow)
            return;
        section.applySheet(field.text);
        close();
    }

    KeyClaim {
        layer: KeyClaim.ModalDialog
        enabled: sheet.visible
        keys: KeyClaim.Escape | KeyClaim.Return
        onEscapePressed: sheet.close()
        onReturnPressed: sheet.show()
    }

    contentItem: Column {
        spacing: 14

        Label {
            textFormat: Text.PlainText
            text: qsTr("Show files over")
            font.bold: true
        }

        Row {
            spacing: 8

            TextField {
                id: field

                objectName: "thresholdField"
                width: 100
                inputMethodHints: Qt.ImhDigitsOnly
                Accessible.name: qsTr("Megabytes")
            }

            Label {
                textFormat: Text.PlainText
                objectName: "thresholdUnit"
                anchors.verticalCenter: parent.verticalCenter
                text: sheet.section.unitTitle
            }

            // Steps of one unit, 1 … 1,000,000; a typed number is not held to that range.
            RoundButton {
                objectName: "stepDown"
                anchors.verticalCenter: parent.verticalCenter
                text: "−"
                onClicked: sheet.step(-1)
            }

            RoundButton {
                objectName: "stepUp"
                anchors.verticalCenter: parent.verticalCenter
                text: "+"
                onClicked: sheet.step(1)
            }
        }

        Row {
            anchors.right: parent.right
            spacing: 8

            Button {
                objectName: "thresholdCancel"
                text: qsTr("Cancel")
                onClicked: sheet.close()
            }

            Button {
                objectName: "thresholdShow"
                text: qsTr("Show")
                highlighted: true
                enabled: sheet.canShow
                onClicked: sheet.show()
            }
        }
    }

    function step(by) {
        let value = Number.fromLocaleString(Qt.locale(), field.text);
        if (isNaN(value))
            value = 1;
        value = Math.min(Math.max(Math.round(value) + by, 1), 1000000);
        field.text = value.toLocaleString(Qt.locale(), "f", 0);
    }
}
