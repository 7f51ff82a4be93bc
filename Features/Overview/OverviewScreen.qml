import Kelvarin.Overview
import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Visualization

// The Overview section: the city's place (or, in list mode, the focused place as a list), the
// place card or the breakdown card at the top left, the caption and the facts along the bottom,
// the state view and the disconnected notice on top. Always dark. Links leave through the model's
// `linkFollowed`; the screen itself changes no section.
SectionScreen {
    id: screen

    required property OverviewModel model

    readonly property int focusedDistrict: model.scene.focus
    readonly property bool isList: model.mode === 2
    // The HUD stays up for its short finishing time after a scan, so the caption waits for it.
    readonly property bool showsHUD: model.showsHUD || hud.isFinishing
    readonly property var place: model.place
    readonly property var card: model.cardView
    readonly property bool showsPlaceCard: !isList && focusedDistrict >= 1 && (place.isPresent ?? false)
    readonly property bool showsBreakdownCard: !isList && focusedDistrict === 0 && (card.isOpen ?? false)
    readonly property bool hasSideCard: !isList && (focusedDistrict >= 1 || model.hasCard)

    // Gradient stops are not items and cannot see this screen's forced scheme: they read it here.
    readonly property color ground: Scheme.palette.neutral.step1

    objectName: "overviewScreen"
    // The mode choice sits among the toolbar's islands; the side cards start below the toolbar.
    toolbarControls: Component { OverviewModeChoice { model: screen.model } }
    Scheme.forced: Scheme.Dark
    color: Scheme.palette.neutral.step1

    // The width the open side card covers at the left: the city frames itself beside it.
    readonly property real leadingCover: placeCard.visible ? placeCard.x + placeCard.width
                                         : breakdownCard.visible ? breakdownCard.x + breakdownCard.width : 0
    onLeadingCoverChanged: model.scene.setLeadingInset(leadingCover)

    Component.onCompleted: {
        model.scene.reduceMotion = Theme.reduceMotion
        model.scene.setLeadingInset(leadingCover)
        model.running = true
    }
    Component.onDestruction: model.running = false

    Connections {
        target: Theme
        function onAccessibilityChanged() { screen.model.scene.reduceMotion = Theme.reduceMotion }
    }

    // The scan's light sheet over the city follows the shown disk's scan.
    OverviewSweep {
        scene: screen.model.scene
        session: screen.model.sessions.selected
    }

    // "Scanned …" is relative to now: asked again once a minute while it is shown.
    Timer {
        interval: 60000
        repeat: true
        running: screen.model.caption.scanned !== "" || (screen.card.scanned ?? "") !== ""
        onTriggered: screen.model.tick()
    }

    // The disk: the city's place with its shading, or the list.
    Item {
        objectName: "cityLayer"
        anchors.fill: parent
        visible: !screen.isList

        CityView {
            objectName: "cityView"
            anchors.fill: parent
            scene: screen.model.scene
            accessibilityLabel: qsTr("Disk city")
            Accessible.role: Accessible.Graphic
            Accessible.name: accessibilityLabel
        }

        Rectangle {
            anchors.fill: parent
            visible: screen.model.isDisconnected
            color: Scheme.palette.neutral.step1
            opacity: 0.55
        }

        Rectangle {
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 120
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.alpha(screen.ground, 0.75) }
                GradientStop { position: 1; color: "transparent" }
            }
        }

        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 220
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Qt.alpha(screen.ground, 0.8) }
            }
        }
    }

    OverviewListView {
        anchors.fill: parent
        visible: screen.isList
        place: screen.place
        onGo: district => screen.model.goToDistrict(district)
        onOpen: node => screen.model.openNode(node)
    }

    PlaceCardView {
        id: placeCard

        x: 0
        y: 12 + screen.topInset
        visible: screen.showsPlaceCard
        place: screen.place
        onGo: district => screen.model.goToDistrict(district)
        onOpen: node => screen.model.openNode(node)
        onOpenInExplorer: screen.model.openPlaceInExplorer()
        onReveal: screen.model.revealPlace()
    }

    BreakdownCardView {
        id: breakdownCard

        x: 0
        y: 12 + screen.topInset
        visible: screen.showsBreakdownCard
        card: screen.card
        onOpenItem: index => screen.model.openCardItem(index)
        onGoItem: index => screen.model.goCardItem(index)
        onFollowLink: screen.model.followCardLink()
        onClose: screen.model.closeCard()
        onGrantAccess: screen.grantAccess()
    }

    // The caption row: hidden, but kept in the layout, while the HUD or a side card is up.
    Item {
        id: captionRow

        objectName: "captionRow"
        anchors.fill: parent
        anchors.topMargin: 28
        anchors.leftMargin: 8
        anchors.bottomMargin: 28
        anchors.rightMargin: 28
        opacity: !screen.isList && !screen.showsHUD && !screen.hasSideCard ? 1 : 0
        enabled: opacity === 1

        OverviewCaption {
            id: caption

            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.bottom: parent.bottom
            model: screen.model
        }

        OverviewFacts {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            model: screen.model
            onGrantAccess: screen.grantAccess()
        }
    }

    // Behind the HUD the list is covered.
    Rectangle {
        anchors.fill: parent
        visible: screen.isList && screen.showsHUD
        color: Scheme.palette.neutral.step1
    }

    // Over the city while the disk waits for its map, while it is scanned and just after.
    OverviewHUD {
        id: hud

        anchors.fill: parent
        model: screen.model
    }

    OverviewStateView {
        anchors.fill: parent
        model: screen.model
        onGrantAccess: screen.grantAccess()
    }

    OverviewDisconnectedNotice {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        visible: screen.model.isDisconnected
        model: screen.model
    }
}
