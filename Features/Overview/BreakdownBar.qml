pragma ComponentBehavior: Bound

import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// The stacked bar of the used space by category; the presenter gives every segment and width.
Item {
    id: root

    required property BreakdownPresenter presenter
    readonly property var segments: presenter.segments
    // Laid out again for a new width and for every new breakdown: a binding on the invokable
    // alone would see only the width change.
    property var widths: []

    function layOut() {
        // The width may be set before the presenter is; its segments lay the bar out then.
        if (presenter)
            widths = presenter.widths(width);
    }

    implicitHeight: 10
    onWidthChanged: layOut()
    onSegmentsChanged: layOut()
    Component.onCompleted: layOut()
    Accessible.role: Accessible.StaticText
    Accessible.name: qsTr("Used space by category")
    Accessible.description: presenter.accessibilityValue

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Repeater {
            model: root.segments

            Item {
                id: segment

                required property var modelData
                required property int index

                objectName: "segment-" + modelData.fill + (modelData.category ? "-" + modelData.category : "")
                width: root.widths[index] ?? 2
                height: 10

                Behavior on width  {
                    enabled: !Theme.reduceMotion
                    SpringAnimation {
                        spring: 4
                        damping: 1
                    }
                }

                Rectangle {
                    anchors.fill: parent
                    visible: segment.modelData.fill !== "notScanned"
                    radius: 3
                    color: segment.modelData.fill === "uncounted" ? Scheme.palette.neutral.step3 : segment.modelData.category === "other" ? Scheme.palette.neutral.step9 : Scheme.palette.category(segment.modelData.category)
                }

                Hatch {
                    anchors.fill: parent
                    visible: segment.modelData.fill === "notScanned"
                    radius: 3
                }
            }
        }
    }
}
