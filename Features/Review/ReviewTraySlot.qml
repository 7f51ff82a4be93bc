import QtQuick
import Kelvarin.HUD
import Kelvarin.Review

// Where the window keeps the Review tray. The tray is made hidden in the time between frames after
// the window starts, so opening it only shows it; opened before it is made, it is made at once.
// It enters and leaves with a move from the trailing edge, at once under reduce motion.
Loader {
    id: slot
    objectName: "reviewTraySlot"

    required property ReviewStore store
    property bool isWide: false
    signal openRecovery

    readonly property bool isOpen: store ? store.isTrayOpen : false
    // The tray stays shown while it slides out after closing.
    property bool shown: false

    function enter() {
        trayLeave.stop();
        traySlide.x = 0;
        if (!Theme.reduceMotion && slot.status === Loader.Ready)
            trayEnter.start();
    }
    onIsOpenChanged: {
        if (isOpen) {
            shown = true;
            enter();
        } else if (Theme.reduceMotion || !item) {
            shown = false;
        } else {
            trayEnter.stop();
            trayLeave.start();
        }
    }
    Component.onCompleted: shown = isOpen
    onLoaded: if (shown)
        enter()

    active: store !== null
    visible: shown
    asynchronous: !shown
    transform: Translate {
        id: traySlide
    }
    NumberAnimation {
        id: trayEnter
        target: traySlide
        property: "x"
        from: slot.width + 14
        to: 0
        duration: 250
        easing.type: Easing.OutCubic
    }
    NumberAnimation {
        id: trayLeave
        target: traySlide
        property: "x"
        from: 0
        to: slot.width + 14
        duration: 250
        easing.type: Easing.InCubic
        onFinished: slot.shown = false
    }
    sourceComponent: ReviewTray {
        store: slot.store
        isWide: slot.isWide
        onOpenRecovery: slot.openRecovery()
    }
}
