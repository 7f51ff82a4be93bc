import QtQuick
import QtQuick.Layouts
import Kelvarin.HUD

// One labelled fact, 300 wide wherever it is placed (a column or layout keeps the width too);
// no value shows "--".
RowLayout {
    id: root

    property string title
    property var value: undefined
    property bool isWarning: false
    readonly property bool hasValue: value !== undefined && value !== null

    width: 300
    implicitWidth: 300
    Layout.preferredWidth: 300
    Layout.maximumWidth: 300
    spacing: 8
    Accessible.role: Accessible.StaticText
    Accessible.name: title + ", " + valueText.text

    Text {
        textFormat: Text.PlainText
        text: root.title
        font: HUDType.label
        color: Scheme.palette.signal.faded(9, 0.75)
    }

    Item {
        Layout.fillWidth: true
    }

    Text {
        id: valueText
        textFormat: Text.PlainText

        objectName: "value"
        text: root.hasValue ? root.value : "--"
        font: HUDType.mono(12)
        color: root.isWarning ? Scheme.palette.warning.step9 : Scheme.palette.signal.step12
    }
}
