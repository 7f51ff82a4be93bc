import Kelvarin.Overview
import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Review
import Kelvarin.Visualization

// The Overview section: the city's place (or, in list mode, the focused place as a list), the
// place card or the breakdown card at the top left, the caption and the facts along the bottom,
// the state view and the disconnected notice on top. Always dark. Links leave through the model's
// `linkFollowed`; the screen itself changes no section.
SectionScreen {
    id: screen

    required property OverviewModel model
    // The window's Review store: its moved paths hide reclaimed places, and "Add to Review" sends to it.
    property ReviewStore reviewStore: null
    onReviewStoreChanged: model.followReviewStore(reviewStore)

    readonly property int focusedDistrict: model.scene.focus
    readonly property bool isList: model.mode === 2
    // The HUD stays up for its short finishing time after a scan, so the caption waits for it.
    readonly property bool showsHUD: model.showsHUD || hud.isFinishing
    readonly property var place: model.place
    readonly property var card: model.cardView
    readonly property bool showsPlaceCard: !isList && focusedDistrict >= 1 && (place.isPresent ?? false)
    readonly property bool showsBreakdownCard: !isList && focusedDistrict === 0 && (card.isOpen ?? false)
    readonly property bool hasSideCard: !isList && (focusedDistrict >= 1 || model.hasCard || showsSystemDataCard)
    readonly property var systemDataCard: model.systemDataCardView
    readonly property bool showsSystemDataCard: !isList && focusedDistrict === 0 && (systemDataCard.isOpen ?? false)

    // Gradient stops are not items and cannot see this screen's forced scheme: they read it here.
    readonly property color ground: Scheme.palette.neutral.step1

    objectName: "overviewScreen"
    // The mode choice sits among the toolbar's islands; the side cards start below the toolbar.
    toolbarControls: Component {
        OverviewModeChoice {
            model: screen.model
        }
    }
    Scheme.forced: Scheme.Dark
    color: Scheme.palette.neutral.step1

    // The width the open side card covers at the left: the city frames itself beside it.
    readonly property real leadingCover: placeCard.visible ? placeCard.x + placeCard.width : breakdownCard.visible ? breakdownCard.x + breakdownCard.width : systemDataCardView.visible ? systemDataCardView.x + systemDataCardView.width : 0
    onLeadingCoverChanged: model.scene.setLeadingInset(leadingCover)

    Component.onCompleted: {
        model.scene.reduceMotion = Theme.reduceMotion;
        model.scene.setLeadingInset(leadingCover);
        model.followReviewStore(reviewStore);
        model.running = true;
    }
    Component.onDestruction: model.running = false

    Connections {
        target: Theme
        function onAccessibilityChanged() {
            screen.model.scene.reduceMotion = Theme.reduceMotion;
        }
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

        // One pin layer, by the lens: the reclaim or System Data pins.
        ReclaimPins {
            anchors.fill: parent
            visible: screen.model.lens === "reclaim"
            model: screen.model
        }
        SystemDataPins {
            anchors.fill: parent
            visible: screen.model.lens === "systemData"
            model: screen.model
        }

        Rectangle {
            anchors.fill: parent
            visible: screen.model.isDisconnected
            color: Scheme.palette.neutral.step1
            opacity: 0.55
        }

        Rectangle {
            anchors {
                left: parent.left
                right: parent.right
                top: parent.top
            }
            height: 120
            gradient: Gradient {
                GradientStop {
                    position: 0
                    color: Qt.alpha(screen.ground, 0.75)
                }
                GradientStop {
                    position: 1
                    color: "transparent"
                }
            }
        }

        Rectangle {
            anchors {
                left: parent.left
                right: parent.right
                bottom: parent.bottom
            }
            height: 220
            gradient: Gradient {
                GradientStop {
                    position: 0
                    color: "transparent"
                }
                GradientStop {
                    position: 1
                    color: Qt.alpha(screen.ground, 0.8)
                }
            }
        }

        // The place pins while no lens is on: kept in the layout, but unseen and click-through
        // while the HUD is up.
        CityPinsLayer {
            anchors.fill: parent
            model: screen.model
            opacity: screen.showsHUD ? 0 : 1
            enabled: !screen.showsHUD
        }
    }

    OverviewListView {
        id: listView
        anchors.fill: parent
        topInset: screen.topInset
        visible: screen.isList
        place: screen.place
        // At the whole disk the list ends with what can be reclaimed and what System Data holds.
        extra: screen.focusedDistrict === 0 ? reportSections : null
        onGo: district => screen.model.goToDistrict(district)
        onOpen: node => screen.model.openNode(node)
    }

    Component {
        id: reportSections

        Column {
            spacing: 24

            ReclaimSection {
                width: parent.width
                visible: screen.model.reclaimView.hasGroups === true
                view: screen.model.reclaimView
                note: screen.model.reclaimNote
                onAddToReview: screen.model.addReclaimToReview(screen.reviewStore)
                onOpen: index => screen.model.openReclaimGroup(index)
            }
            SystemDataSection {
                width: parent.width
                visible: screen.model.systemDataView.hasParts === true
                view: screen.model.systemDataView
                onGrantAccess: screen.grantAccess()
            }
        }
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

    SystemDataCard {
        id: systemDataCardView

        x: 12
        y: 12 + screen.topInset
        visible: screen.showsSystemDataCard
        card: screen.systemDataCard
        onClose: screen.model.closeSystemDataCard()
        onOpenPlace: index => screen.model.openSystemDataPlace(index)
        onFollowLink: screen.model.followSystemDataLink()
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

        SystemDataChips {
            anchors.left: caption.left
            anchors.bottom: caption.top
            anchors.bottomMargin: 16
            visible: screen.model.lens === "systemData" && chips.length > 0
            chips: screen.model.systemDataView.chips ?? []
            onSelect: kind => screen.model.selectSystemDataPart(kind)
        }

        Row {
            objectName: "factsRow"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: 28

            OverviewFacts {
                anchors.bottom: parent.bottom
                model: screen.model
                onGrantAccess: screen.grantAccess()
            }

            ReclaimFact {
                anchors.bottom: parent.bottom
                visible: screen.model.reclaimView.hasGroups === true
                view: screen.model.reclaimView
                note: screen.model.reclaimNote
                onToggle: screen.model.toggleReclaimLens()
                onAddToReview: screen.model.addReclaimToReview(screen.reviewStore)
            }

            SystemDataFact {
                anchors.bottom: parent.bottom
                visible: screen.model.systemDataView.hasParts === true
                view: screen.model.systemDataView
                onToggle: screen.model.toggleSystemDataLens()
                // The list opens at the System Data parts, the lens left on for the way back.
                onShowList: {
                    screen.model.mode = 2;
                    listView.showSection("systemDataSection");
                }
            }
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

    // The flashes of an update's largest changes, over the city only and never under the HUD.
    Loader {
        anchors.fill: parent
        active: !screen.showsHUD && !screen.isList
        sourceComponent: LivePingsLayer {
            model: screen.model
        }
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
