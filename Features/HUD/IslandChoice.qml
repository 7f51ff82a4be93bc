pragma ComponentBehavior: Bound

import QtQuick
import Kelvarin.HUD

// A choice among a few options on a toolbar island: each option a symbol and a title, the chosen
// one tinted. `options` holds { value, symbol, title, tint }, the tint a palette ramp's name (the
// signal ramp without one); choosing one sets `value` and says so. A disabled choice shows its
// value and takes no choice.
Row {
    id: choice

    property var options: []
    property string value: ""
    signal chosen(string value)

    spacing: 2
    Accessible.role: Accessible.PageTabList

    Repeater {
        model: choice.options

        Rectangle {
            id: option

            required property var modelData
            readonly property bool isChosen: choice.value === modelData.value
            readonly property RampColors ramp: Scheme.palette[modelData.tint ?? "signal"] ?? Scheme.palette.signal

            function choose() {
                if (!choice.enabled)
                    return;
                choice.value = modelData.value;
                choice.chosen(modelData.value);
            }

            objectName: "page-" + modelData.value
            width: title.implicitWidth + 36
            height: 26
            radius: 8
            color: isChosen ? ramp.faded(11, 0.22) : "transparent"
            opacity: choice.enabled ? 1 : 0.45
            Accessible.role: Accessible.PageTab
            Accessible.name: modelData.title
            Accessible.checked: isChosen
            Accessible.onPressAction: option.choose()

            Row {
                anchors.centerIn: parent
                spacing: 6
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: option.modelData.symbol
                    size: 13
                    color: option.isChosen ? option.ramp.step11 : Scheme.palette.neutral.step11
                }
                Text {
                    id: title
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: option.modelData.title
                    font.pixelSize: 12
                    color: option.isChosen ? option.ramp.step11 : Scheme.palette.neutral.step11
                }
            }
            TapHandler {
                onTapped: option.choose()
            }
        }
    }
}
