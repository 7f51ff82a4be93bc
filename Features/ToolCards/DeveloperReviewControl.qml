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

    signal activated

    objectName: "developerReviewControl"
    implicitWidth: 96
    implicitHeight: Math.max(part.height, 20)

    // Only the look shown is made: a card's rows would otherwise each carry two busy indicators.
    Loader {
        id: part

        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: {
            switch (control.look) {
            case "problem":
                return problemLook;
            case "checking":
                return checkingLook;
            case "inReview":
                return inReviewLook;
            case "adding":
                return addingLook;
            case "add":
            case "addOneWay":
                return buttonLook;
            }
            return null;
        }
    }

    Component {
        id: problemLook

        Text {
            textFormat: Text.PlainText
            objectName: "reviewProblem"
            width: control.width
            text: control.review.problem
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Scheme.palette.neutral.step11
            font: HUDType.system(10)
        }
    }

    Component {
        id: checkingLook

        Item {
            objectName: "reviewChecking"
            width: 16
            height: 16
            Accessible.role: Accessible.Indicator
            Accessible.name: control.review.label

            BusyIndicator {
                anchors.fill: parent
                visible: !Theme.reduceMotion
                running: !Theme.reduceMotion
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
    }

    Component {
        id: inReviewLook

        Row {
            objectName: "reviewInReview"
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
                textFormat: Text.PlainText
                text: qsTr("In Review")
                color: Scheme.palette.neutral.step11
                font: HUDType.system(10, Font.DemiBold)
            }
        }
    }

    Component {
        id: addingLook

        BusyIndicator {
            objectName: "reviewAdding"
            running: true
            width: 20
            height: 20
        }
    }

    Component {
        id: buttonLook

        Rectangle {
            objectName: "reviewButton"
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
                    textFormat: Text.PlainText
                    text: qsTr("Review")
                    color: Scheme.palette.neutral.step12
                    font: HUDType.system(10, Font.DemiBold)
                }
            }

            TapHandler {
                onTapped: control.activated()
            }
        }
    }

    HoverHandler {
        id: hover
    }

    // Made on hover: most rows are never pointed at.
    Loader {
        anchors.fill: parent
        active: hover.hovered && control.review.toolTip !== ""
        sourceComponent: ToolTipArea {
            hovered: true
            text: control.review.toolTip
        }
    }
}
