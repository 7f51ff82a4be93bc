pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Shapes
import Kelvarin.HUD
import Kelvarin.Developer

// A tool's projects as dots on a day scale, "Today" to "1 year+", with the inactive zone right of
// a threshold line. Dragging the line or its handle previews the snapped value on every move and
// stores it once at the end; the arrow keys and the accessibility actions on the handle store at
// once. The layout of many dots comes from a model thread: the last one stands meanwhile.
Column {
    id: strip

    required property DeveloperSection section
    // The threshold drawn: the dragged one during a drag, else the stored one.
    required property int threshold

    signal preview(int days)
    signal commit(int days)

    readonly property real stripWidth: width
    readonly property real thresholdX: section.stripX(threshold, stripWidth)
    // Eases to the threshold's place, at once under reduced motion.
    property real shownX: thresholdX
    readonly property bool contrast: Theme.increasedContrast

    objectName: "developerTimeStrip"
    onStripWidthChanged: section.layOut(stripWidth)
    Component.onCompleted: section.layOut(stripWidth)
    spacing: 4

    Behavior on shownX  {
        enabled: !Theme.reduceMotion
        NumberAnimation {
            duration: 200
            easing.type: Easing.OutCubic
        }
    }

    Item {
        id: area

        objectName: "stripArea"
        width: strip.stripWidth
        height: 110
        Accessible.role: Accessible.Grouping
        Accessible.name: qsTr("Projects by last change")

        // The inactive zone.
        Rectangle {
            objectName: "inactiveZone"
            x: strip.shownX
            y: 22
            width: Math.max(area.width - strip.shownX, 0)
            height: 88
            radius: 6
            color: strip.contrast ? "transparent" : Scheme.palette.warning.faded(3, 0.55)
        }

        Shape {
            x: strip.shownX
            y: 22
            width: Math.max(area.width - strip.shownX, 0)
            height: 88
            visible: strip.contrast && width > 1

            ShapePath {
                strokeColor: Scheme.palette.warning.step7
                strokeWidth: 1
                fillColor: "transparent"
                strokeStyle: ShapePath.DashLine
                dashPattern: [4, 3]
                startX: 6.5
                startY: 0.5

                PathLine {
                    x: Math.max(area.width - strip.shownX, 1) - 6.5
                    y: 0.5
                }
                PathArc {
                    x: Math.max(area.width - strip.shownX, 1) - 0.5
                    y: 6.5
                    radiusX: 6
                    radiusY: 6
                }
                PathLine {
                    x: Math.max(area.width - strip.shownX, 1) - 0.5
                    y: 81.5
                }
                PathArc {
                    x: Math.max(area.width - strip.shownX, 1) - 6.5
                    y: 87.5
                    radiusX: 6
                    radiusY: 6
                }
                PathLine {
                    x: 6.5
                    y: 87.5
                }
                PathArc {
                    x: 0.5
                    y: 81.5
                    radiusX: 6
                    radiusY: 6
                }
                PathLine {
                    x: 0.5
                    y: 6.5
                }
                PathArc {
                    x: 6.5
                    y: 0.5
                    radiusX: 6
                    radiusY: 6
                }
            }
        }

        // The axis and its ticks, which carry no text.
        Rectangle {
            y: 66
            width: area.width
            height: 1
            color: Scheme.palette.neutral.step6
        }

        Repeater {
            model: [30, 60, 90, 180, 365]

            Rectangle {
                required property int modelData

                x: strip.section.stripX(modelData, strip.stripWidth)
                y: 105
                width: 1
                height: 5
                color: Scheme.palette.neutral.step7
            }
        }

        // The threshold line: a 10 pt wide grip around a 1.5 pt line.
        Item {
            objectName: "thresholdLine"
            x: strip.shownX - 5
            y: 22
            width: 10
            height: 88
            Accessible.ignored: true

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: strip.contrast ? 2.5 : 1.5
                height: parent.height
                color: Scheme.palette.neutral.step12
            }

            StripDrag {
                anchors.fill: parent
            }
        }

        // Every dot in one item; it takes the pointer only over a dot, the line below the rest.
        DeveloperStripDots {
            id: allDots

            objectName: "stripDots"
            x: -allDots.inset
            y: 22 - allDots.inset
            width: area.width + 2 * allDots.inset
            height: 88 + 2 * allDots.inset
            section: strip.section
            threshold: strip.threshold
            increasedContrast: strip.contrast
            pastColor: Scheme.palette.warning.step9
            activeColor: Scheme.palette.neutral.step3
            ringColor: Scheme.palette.neutral.step9
            strongColor: Scheme.palette.neutral.step12
            keptColor: Scheme.palette.accent.step11
            onActivated: index => openDot.openCard(index)

            // The summary of the dot under the pointer.
            Item {
                readonly property rect bounds: (allDots.count, allDots.dotBounds(allDots.hoveredIndex))

                x: bounds.x
                y: bounds.y
                width: bounds.width
                height: bounds.height

                ToolTipArea {
                    text: allDots.hoveredIndex >= 0 ? strip.section.dot(allDots.hoveredIndex).summary : ""
                    hovered: allDots.hoveredIndex >= 0 && !openDot.showsCard
                }
            }
        }

        // An element per dot for assistive technologies, made only while one listens.
        Repeater {
            model: allDots.accessibilityActive ? allDots.count : 0

            Item {
                required property int index
                readonly property rect bounds: (allDots.count, allDots.dotBounds(index))
                readonly property var dot: (allDots.count, strip.section.dot(index))
                readonly property bool isPast: !dot.kept && dot.days > strip.threshold

                objectName: "stripDotElement"
                x: allDots.x + bounds.x
                y: allDots.y + bounds.y
                width: bounds.width
                height: bounds.height
                Accessible.role: Accessible.Button
                Accessible.name: dot.name
                Accessible.description: dot.summary + ", " + (isPast ? qsTr("Check first") : qsTr("In use"))
                Accessible.onPressAction: openDot.openCard(index)
            }
        }

        // The dot whose card is open, with its popover.
        DeveloperStripDot {
            id: openDot

            section: strip.section
            dots: allDots
            threshold: strip.threshold
        }

        // The handle: the threshold's days on a capsule, kept inside the strip.
        Rectangle {
            id: handle

            objectName: "thresholdHandle"
            x: strip.section.handleCentre(strip.shownX, area.width) - width / 2
            y: 11 - height / 2
            width: days.implicitWidth + 16
            height: days.implicitHeight + 6
            radius: height / 2
            color: Scheme.palette.neutral.step5
            border.width: activeFocus ? 1.5 : 0
            border.color: Scheme.palette.accent.step9
            activeFocusOnTab: true
            Keys.onRightPressed: strip.commit(strip.section.stepDays(strip.threshold, 1))
            Keys.onLeftPressed: strip.commit(strip.section.stepDays(strip.threshold, -1))
            Accessible.role: Accessible.Slider
            Accessible.name: qsTr("Inactive after")
            Accessible.description: strip.section.handleValue(strip.threshold)
            Accessible.onIncreaseAction: strip.commit(strip.section.stepDays(strip.threshold, 1))
            Accessible.onDecreaseAction: strip.commit(strip.section.stepDays(strip.threshold, -1))

            Text {
                id: days
                textFormat: Text.PlainText

                anchors.centerIn: parent
                text: strip.section.daysText(strip.threshold)
                color: Scheme.palette.neutral.step12
                font: HUDType.system(11, Font.DemiBold)
            }

            StripDrag {
                anchors.fill: parent
            }

            ToolTipArea {
                text: qsTr("Drag to set when a project counts as inactive")
                hovered: handleHover.hovered
            }

            HoverHandler {
                id: handleHover
            }
        }
    }

    Item {
        width: strip.stripWidth
        height: today.implicitHeight

        Text {
            id: today
            textFormat: Text.PlainText

            text: qsTr("Today")
            color: Scheme.palette.neutral.step11
            font: HUDType.system(11)
        }

        Text {
            textFormat: Text.PlainText
            anchors.right: parent.right
            text: qsTr("1 year+")
            color: Scheme.palette.neutral.step11
            font: HUDType.system(11)
        }
    }

    // A drag on the line or the handle, measured in the strip area: a preview on every move of at
    // least a point, the store once at the end.
    component StripDrag: MouseArea {
        id: drag

        property real startX: 0
        property bool moved: false
        property int last: strip.threshold

        function snapped(mouse) {
            return strip.section.snapAt(drag.mapToItem(area, mouse.x, 0).x, area.width);
        }

        cursorShape: Qt.SplitHCursor
        preventStealing: true
        onPressed: mouse => {
            startX = drag.mapToItem(area, mouse.x, 0).x;
            moved = false;
            if (drag.parent === handle)
                handle.forceActiveFocus();
        }
        onPositionChanged: mouse => {
            if (!moved && Math.abs(drag.mapToItem(area, mouse.x, 0).x - startX) < 1)
                return;
            moved = true;
            last = snapped(mouse);
            strip.preview(last);
        }
        onReleased: mouse => {
            if (moved)
                strip.commit(snapped(mouse));
            moved = false;
        }
    }
}
