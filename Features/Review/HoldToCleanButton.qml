import QtQuick
import Kelvarin.HUD
import Kelvarin.Review

// Press and keep pressed for the hold time to clean a selection with one-way items. Return does
// the same while the control has focus; the accessibility press asks for a confirmation instead.
FocusScope {
    id: control

    property alias oneWayCount: holdModel.oneWayCount
    property alias totalCount: holdModel.totalCount
    property alias isEnabled: holdModel.isEnabled
    readonly property alias hold: holdModel
    signal clean

    implicitHeight: 36
    implicitWidth: 280
    opacity: isEnabled ? 1 : 0.45
    // Kept while it holds the focus: Qt refuses to turn it off on the active focus item.
    activeFocusOnTab: isEnabled || activeFocus

    HoldToClean {
        id: holdModel
        onClean: control.clean()
    }

    // Return belongs to the focused control, above whatever waits behind the tray (a section's gate
    // starts a scan on Return): the claim keeps the key from those layers and hands it on to the
    // control's own key handling, which needs both press and release.
    KeyClaim {
        layer: KeyClaim.ReviewTray
        priority: 3
        keys: KeyClaim.Return
        passesToFocus: true
        enabled: control.activeFocus && control.isEnabled && control.visible
    }

    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Hold to clean")
    Accessible.description: holdModel.hint
    Accessible.onPressAction: holdModel.requestConfirmation()

    Rectangle {
        id: track
        anchors.fill: parent
        radius: 10
        color: Scheme.palette.danger.step3
        clip: true
        EmberBar {
            id: fire
            height: parent.height
            burned: 0
            isLit: true
            width: parent.width * fill
            property real fill: holdModel.holding ? 1 : 0
            Behavior on fill  {
                // A full hold puts the fire out at once; letting go early lets it shrink.
                enabled: !Theme.reduceMotion && !holdModel.completed
                NumberAnimation {
                    duration: holdModel.holding ? holdModel.holdDuration * 1000 : 200
                    easing.type: holdModel.holding ? Easing.Linear : Easing.OutQuad
                }
            }
        }
    }
    Row {
        anchors.centerIn: parent
        spacing: 8
        Symbol {
            name: "flame.fill"
            size: 15
            color: Scheme.palette.danger.step12
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            text: holdModel.labelText
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Scheme.palette.danger.step12
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 10
        color: "transparent"
        border.width: control.activeFocus ? 2 : 1
        border.color: control.activeFocus ? Scheme.palette.accent.step9 : Scheme.palette.danger.step7
    }

    MouseArea {
        anchors.fill: parent
        enabled: control.isEnabled
        property point origin
        onPressed: mouse => {
            origin = Qt.point(mouse.x, mouse.y);
            control.forceActiveFocus();
            holdModel.pointerPressed();
        }
        onPositionChanged: mouse => holdModel.pointerMoved(mouse.x - origin.x, mouse.y - origin.y)
        onReleased: holdModel.pointerReleased()
        onCanceled: holdModel.pointerReleased()
    }
    // Return reaches the focused control only when no claim of the window takes it.
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
            event.accepted = holdModel.keyPressed(event.isAutoRepeat);
    }
    Keys.onReleased: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
            event.accepted = holdModel.keyReleased(event.isAutoRepeat);
    }
}
