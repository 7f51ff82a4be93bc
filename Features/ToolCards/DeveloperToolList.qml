import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Kelvarin.HUD
import Kelvarin.ToolCards

// The tools found, each a row with its icon, name, size and a bar against the largest, then the
// tools found absent and a note box. A click asks for the tool through `selected`; the row the
// host marks selected is drawn so. A tool arrived at from a link is outlined at once, and `arrived`
// follows 1.2 s later on the interface clock inside a 0.6 s fade, or at once when the list goes away.
Item {
    id: list

    required property DeveloperToolListPresenter presenter
    property string arrival: ""
    property string note: ""
    // The outlined tool and the outline's opacity: it fades out as `arrived` is called, while the
    // host clears `arrival`.
    property string shownArrival: arrival
    property real arrivalOpacity: arrival !== "" ? 1 : 0
    property bool complete: false

    signal selected(string ecosystem)
    signal arrived

    function finishArrival() {
        if (list.arrival === "")
            return;
        if (Theme.reduceMotion) {
            list.arrivalOpacity = 0;
            list.arrived();
            return;
        }
        fade.restart();
        list.arrived();
    }

    objectName: "developerToolList"
    // Before the list is complete its presenter may not be set yet: completion starts the hold.
    onArrivalChanged: {
        if (!list.complete)
            return;
        if (arrival !== "") {
            fade.stop();
            list.shownArrival = arrival;
            list.arrivalOpacity = 1;
            list.presenter.holdArrival();
        } else {
            list.presenter.stopArrivalHold();
            if (!fade.running)
                list.arrivalOpacity = 0;
        }
    }
    Component.onCompleted: {
        list.complete = true;
        if (arrival !== "")
            list.presenter.holdArrival();
    }
    Component.onDestruction: {
        if (list.presenter.holdsArrival) {
            list.presenter.stopArrivalHold();
            list.arrived();
        }
    }

    Connections {
        function onArrivalHeld() {
            list.finishArrival();
        }

        target: list.presenter
    }

    NumberAnimation {
        id: fade

        target: list
        property: "arrivalOpacity"
        to: 0
        duration: 600
        easing.type: Easing.OutCubic
    }

    ListView {
        id: toolRows

        objectName: "developerToolRows"
        anchors {
            left: parent.left
            right: parent.right
            top: parent.top
            bottom: noteBox.top
            bottomMargin: 12
        }
        clip: true
        spacing: 2
        model: list.presenter.rows
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }
        footer: DeveloperAbsentTools {
            width: toolRows.width
            rows: list.presenter.absentRows
        }

        delegate: Rectangle {
            id: row

            required property string ecosystem
            required property string name
            required property string symbol
            required property string iconSource
            required property string tint
            required property string sizeText
            required property bool isLocked
            required property double bytes
            required property double largest
            required property bool selected
            readonly property color tintColor: tint !== "" ? Scheme.palette[tint] : Scheme.palette.neutral.step9

            objectName: "developerToolRow"
            width: ListView.view.width
            height: content.implicitHeight + 20
            radius: 10
            color: selected ? Scheme.palette.neutral.step3 : "transparent"
            Accessible.role: Accessible.Button
            Accessible.name: row.name + ", " + (row.isLocked ? qsTr("Could not be read") : row.sizeText)
            Accessible.selected: row.selected
            Accessible.onPressAction: list.selected(row.ecosystem)

            Column {
                id: content

                anchors {
                    left: parent.left
                    right: parent.right
                    verticalCenter: parent.verticalCenter
                    leftMargin: 12
                    rightMargin: 12
                }
                spacing: 8

                Item {
                    width: parent.width
                    height: 30

                    DeveloperToolIcon {
                        id: rowIcon

                        anchors.verticalCenter: parent.verticalCenter
                        side: 30
                        symbol: row.symbol
                        iconSource: row.iconSource
                        tint: row.tintColor
                    }

                    Text {
                        textFormat: Text.PlainText
                        anchors.left: rowIcon.right
                        anchors.leftMargin: 10
                        anchors.right: size.left
                        anchors.rightMargin: 6
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.name
                        elide: Text.ElideRight
                        color: Scheme.palette.neutral.step12
                        font: HUDType.system(13, Font.DemiBold)
                    }

                    Item {
                        id: size

                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: row.isLocked ? 12 : sizeLabel.implicitWidth
                        height: 16

                        // Made only for a locked tool: hidden, it was still drawn.
                        Loader {
                            anchors.centerIn: parent
                            active: row.isLocked
                            sourceComponent: Symbol {
                                name: "lock.fill"
                                size: 11
                                width: 12
                                height: 12
                                color: Scheme.palette.neutral.step11
                            }
                        }

                        Text {
                            id: sizeLabel
                            textFormat: Text.PlainText

                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            visible: !row.isLocked
                            text: row.sizeText
                            color: Scheme.palette.neutral.step11
                            font: HUDType.system(13)
                        }
                    }
                }

                Rectangle {
                    objectName: "toolSizeBar"
                    width: parent.width
                    height: 4
                    radius: 2
                    color: Scheme.palette.neutral.step5

                    Rectangle {
                        width: list.presenter.barWidth(row.bytes, row.largest, parent.width)
                        height: parent.height
                        radius: 2
                        color: row.tintColor
                    }
                }
            }

            // Made for the arrived row only: the shadow's layer is costly to set up.
            Loader {
                anchors.fill: parent
                active: list.shownArrival === row.ecosystem && list.arrivalOpacity > 0
                sourceComponent: Rectangle {
                    objectName: "arrivalOutline"
                    opacity: list.arrivalOpacity
                    radius: 10
                    color: "transparent"
                    border.width: 2
                    border.color: Scheme.palette.accent.step9
                    layer.enabled: true
                    layer.effect: DropShadow {
                        color: Qt.alpha(Scheme.palette.accent.step9, 0.5)
                        radius: 8
                        samples: 17
                        transparentBorder: true
                    }
                }
            }

            TapHandler {
                onTapped: list.selected(row.ecosystem)
            }
        }
    }

    Rectangle {
        id: noteBox

        objectName: "developerNoteBox"
        anchors {
            left: parent.left
            right: parent.right
            bottom: parent.bottom
        }
        visible: list.note !== ""
        height: visible ? noteRow.implicitHeight + 24 : 0
        radius: 10
        color: Scheme.palette.neutral.step2

        Row {
            id: noteRow

            anchors {
                left: parent.left
                right: parent.right
                top: parent.top
                margins: 12
            }
            spacing: 10

            Symbol {
                name: "info.circle"
                size: 12
                width: 14
                height: 14
                color: Scheme.palette.neutral.step11
            }

            Text {
                textFormat: Text.PlainText
                width: parent.width - 24
                text: list.note
                wrapMode: Text.Wrap
                color: Scheme.palette.neutral.step11
                font: HUDType.system(12)
            }
        }
    }
}
