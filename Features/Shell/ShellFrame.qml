import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Review
import Kelvarin.ScanSessions
import Kelvarin.Shell

// What the main window shows: the first-run screen until onboarding is done, then the rail, the
// selected section under its toolbar, the Review tray over it and the crash-report question.
// What each section shows around it comes from the navigator's row of the section table.
Item {
    id: frame
    objectName: "shellFrame"

    property var rootView: null
    property var updater: null
    property var crashReporter: null
    property ReviewStore reviewStore: null
    signal openSettings

    readonly property var navigator: rootView ? rootView.navigator : null
    readonly property ScanSessions sessions: rootView ? rootView.sessions : null
    readonly property var onboarding: rootView ? rootView.onboarding : null
    readonly property bool showsMain: onboarding === null || onboarding.isDone
    readonly property string selection: navigator ? navigator.selection : "overview"
    readonly property bool hasOffer: updater ? updater.hasOffer : false
    readonly property alias content: main

    readonly property bool showsSelectedSession: navigator ? navigator.showsSelectedSession : true
    readonly property ScanSession session: sessions ? (showsSelectedSession ? sessions.selected : sessions.startup) : null

    onWidthChanged: if (rootView)
        rootView.isWide = width >= 1280

    // The tip every view attaches (ToolTip.text) shows names and paths from the disk: as written,
    // never as markup. One instance serves the whole engine.
    Component.onCompleted: {
        const shared = ToolTip.toolTip;
        if (shared && shared.contentItem && shared.contentItem.textFormat !== undefined)
            shared.contentItem.textFormat = Text.PlainText;
    }

    OnboardingView {
        anchors.fill: parent
        visible: !frame.showsMain
        model: frame.onboarding
        capacity: startupVolume.hasVolume ? {
            "total": startupVolume.volumeTotal,
            "free": startupVolume.volumeFree,
            "purgeable": startupVolume.volumePurgeable,
            "used": startupVolume.volumeUsed
        } : null
        ScanRingState {
            id: startupVolume
            session: frame.sessions ? frame.sessions.startup : null
        }
        Connections {
            target: Qt.application
            function onStateChanged() {
                if (Qt.application.state === Qt.ApplicationActive && frame.onboarding && !frame.showsMain)
                    frame.onboarding.recheckAccess();
            }
        }
    }

    Item {
        id: main
        objectName: "mainContent"
        anchors.fill: parent
        visible: frame.showsMain
        // The rail and the islands frost the section's screen that lies behind them.
        readonly property Item materialBackdrop: section

        // The section's own ground runs on under the rail and the toolbar, so the rail floats over
        // the section rather than beside a band of another colour. Every section draws dark
        // whatever the system's scheme, so a screen without a ground of its own (a placeholder, a
        // page that leaves its ground to the window) gets the dark one.
        Rectangle {
            objectName: "sectionGround"
            anchors.fill: parent
            color: section.shown && section.shown.color.a > 0 ? section.shown.color : Theme.darkPalette.neutral.step1
        }

        Item {
            id: sectionArea
            anchors.fill: parent
            anchors.leftMargin: 88

            SectionToolbar {
                id: toolbar
                anchors {
                    left: parent.left
                    right: parent.right
                    top: parent.top
                }
                z: 2
                sessions: frame.sessions
                session: frame.session
                reviewStore: frame.reviewStore
                disk: frame.navigator ? frame.navigator.disk : "selected"
                scans: frame.navigator ? frame.navigator.scans : true
                showsBackChip: frame.navigator ? frame.navigator.showsBackChip : false
                tripOrigin: frame.navigator ? frame.navigator.tripOrigin : ""
                onBack: frame.navigator.back()
                // A section's own controls (the Overview's mode choice) sit among the islands; the
                // Cleanup section's page choice sits there on both of its pages.
                controls: frame.selection === "cleanup" ? cleanupPageChoice : section.shown ? section.shown.toolbarControls : null
                leading: section.shown ? section.shown.toolbarLeading : null
                ownSession: section.shown ? section.shown.toolbarSession : null
                onScanRequested: if (section.shown)
                    section.shown.scanRequested()
            }

            // The section's screen, made with its model; a placeholder below the toolbar while the
            // section has no screen or no model yet.
            Loader {
                id: section
                objectName: "sectionSlot"

                readonly property string screen: frame.navigator ? frame.navigator.screen : ""
                readonly property QtObject model: frame.rootView ? frame.rootView.sectionModel(frame.selection) : null
                readonly property bool showsScreen: screen !== "" && model !== null
                readonly property bool drawsUnderToolbar: showsScreen && frame.navigator.drawsUnderToolbar
                property string loadedScreen: ""
                property QtObject loadedModel: null
                // What the shell knows of the screen it made: every section's screen is one of these.
                readonly property SectionScreen shown: item as SectionScreen

                // The selection and the row change one after the other: the screen is made once
                // both name it, and made again only for another screen or model.
                // A source set before the loader is complete is dropped: nothing is shown until then.
                property bool complete: false
                function show() {
                    if (!complete)
                        return;
                    const wanted = showsScreen ? screen : "";
                    if (wanted === loadedScreen && (wanted === "" || model === loadedModel))
                        return;
                    loadedScreen = wanted;
                    loadedModel = showsScreen ? model : null;
                    if (showsScreen)
                        setSource(screen, {
                                "model": model
                            });
                    else
                        sourceComponent = placeholderSection;
                }

                anchors {
                    left: parent.left
                    right: parent.right
                    bottom: parent.bottom
                }
                anchors.top: drawsUnderToolbar ? parent.top : toolbar.bottom
                sourceComponent: placeholderSection
                // Later, once both have moved: a new section's model must not meet the old screen.
                onShowsScreenChanged: Qt.callLater(show)
                onScreenChanged: Qt.callLater(show)
                onModelChanged: Qt.callLater(show)
                Component.onCompleted: {
                    complete = true;
                    show();
                }
                onLoaded: {
                    item.topInset = Qt.binding(() => section.drawsUnderToolbar ? toolbar.height : 0);
                    if ("reviewStore" in item)
                        item.reviewStore = Qt.binding(() => frame.reviewStore);
                }
            }
            Connections {
                target: section.item
                function onGrantAccess() {
                    if (frame.rootView)
                        frame.rootView.openAccessSettings();
                }
            }
            // The ways between the Trash page and Recovery, which lists what the history can put back.
            Connections {
                target: section.item
                ignoreUnknownSignals: true
                function onOpenRecovery() {
                    frame.navigator.selection = "recovery";
                }
                function onOpenTrash() {
                    frame.navigator.openTrash();
                }
            }
            Component {
                id: cleanupPageChoice
                CleanupPageChoice {
                    navigator: frame.navigator
                }
            }
            Component {
                id: placeholderSection
                SectionPlaceholder {
                    objectName: "section_" + frame.selection
                    title: frame.navigator ? frame.navigator.title(frame.selection) : ""
                    session: frame.session
                    scans: frame.navigator ? frame.navigator.scans : true
                }
            }

            // The Review tray floats over the section, top-trailing.
            ReviewTraySlot {
                anchors {
                    right: parent.right
                    top: toolbar.bottom
                    bottom: parent.bottom
                    margins: 14
                }
                z: 3
                store: frame.reviewStore
                isWide: frame.width >= 1280
                onOpenRecovery: {
                    frame.reviewStore.isTrayOpen = false;
                    frame.navigator.selection = "recovery";
                }
            }
        }

        RevealNotice {
            anchors {
                horizontalCenter: sectionArea.horizontalCenter
                bottom: sectionArea.bottom
                bottomMargin: 24
            }
            z: 4
        }

        NavigationRail {
            x: 8
            height: parent.height
            navigator: frame.navigator
            hasOffer: frame.hasOffer
            offerVersion: frame.updater ? frame.updater.offerVersion : ""
            offerIsDownloaded: frame.updater ? frame.updater.offerIsDownloaded : false
            onOpenSettings: frame.openSettings()
            onCheckForUpdates: frame.updater.checkForUpdates()
        }

        CrashReportQuestion {
            reporter: frame.showsMain ? frame.crashReporter : null
        }
    }
}
