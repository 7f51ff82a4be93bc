pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Kelvarin.HUD
import Kelvarin.Review

// The Review column of an item: one of seven looks of its Review state (DeveloperLook::
// reviewControl). Only the two Review buttons take a click, which they report as `activated`.
Item {
    id: control

    // "look", "problem", "toolTip", "label", "hint".
    required property var review
    readonly property string look: review.look
    readonly property bool isButton: look === "add" || look === "addOneWay"

    signal activated

    objectName: "developerReviewControl"
    implicitWidth: 96
    implicitHeight: Math.max(button.visible ? button.height : 0, problem.visible ? problem.implicitHeight : 0, 20)

    Text {
        id: problem

        objectName: "reviewProblem"
        visible: control.look === "problem"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        text: control.review.problem
        horizontalAlignment: Text.AlignRight
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        color: Scheme.palette.neutral.step11
        font: HUDType.system(10)
    }

    Item {
        objectName: "reviewChecking"
        visible: control.look === "checking"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        Accessible.role: Accessible.Indicator
        Accessible.name: control.review.label

        BusyIndicator {
            anchors.fill: parent
            visible: !Theme.reduceMotion
            running: !Theme.reduceMotion && control.look === "checking"
        }

        Symbol {
            anchors.centerIn: parent
            visible: Theme.reduceMotion
            name: "minus"
            size: 10
            width: 12
            height: 12
            color: Scheme.palette.neutral.step11
        }
    }

    Row {
        objectName: "reviewInReview"
        visible: control.look === "inReview"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: "checkmark"
            size: 9
            width: 10
            height: 10
            color: Scheme.palette.neutral.step11
        }

        Text {
            text: qsTr("In Review")
            color: Scheme.palette.neutral.step11
            font: HUDType.system(10, Font.DemiBold)
        }
    }

    BusyIndicator {
        objectName: "reviewAdding"
        visible: control.look === "adding"
        running: control.look === "adding"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
    }

    Rectangle {
        id: button

        objectName: "reviewButton"
        visible: control.isButton
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: caption.implicitWidth + 20
        height: caption.implicitHeight + 8
        radius: height / 2
        color: Scheme.palette.neutral.step3
        Accessible.role: Accessible.Button
        Accessible.name: control.review.label
        Accessible.description: control.review.hint
        Accessible.onPressAction: control.activated()

        Row {
            id: caption

            anchors.centerIn: parent
            spacing: 4

            Item {
                anchors.verticalCenter: parent.verticalCenter
                width: 10
                height: 10

                Symbol {
                    id: icon

                    anchors.fill: parent
                    name: control.look === "addOneWay" ? "flame.fill" : "plus"
                    size: 9
                    color: Scheme.palette.neutral.step12
                    layer.enabled: control.look === "addOneWay"
                    layer.effect: LinearGradient {
                        start: Qt.point(0, 0)
                        end: Qt.point(icon.width, 0)
                        gradient: EmberGradient {
                        }
                    }
                }
            }

            Text {
                text: qsTr("Review")
                color: Scheme.palette.neutral.step12
                font: HUDType.system(10, Font.DemiBold)
            }
        }

        TapHandler {
            onTapped: control.activated()
        }
    }

    HoverHandler {
        id: hover
    }

    ToolTipArea {
        hovered: hover.hovered
        text: control.review.toolTip
    }
}
