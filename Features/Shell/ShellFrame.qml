import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Shell
import Kelvarin.Overview

// What the main window shows: the first-run screen until onboarding is done, then the rail, the
// selected section under its toolbar, the Review tray over it and the crash-report question.
Item {
    id: frame
    objectName: "shellFrame"

    property var rootView: null
    property var updater: null
    property var crashReporter: null
    property var reviewStore: null
    // The Review tray view, once its area ships it.
    property url trayUrl: "qrc:/Kelvarin/Review/ReviewTray.qml"
    signal openSettings

    readonly property var navigator: rootView ? rootView.navigator : null
    readonly property var sessions: rootView ? rootView.sessions : null
    readonly property var onboarding: rootView ? rootView.onboarding : null
    readonly property bool showsMain: onboarding === null || onboarding.isDone
    readonly property string selection: navigator ? navigator.selection : "overview"
    readonly property bool hasOffer: updater ? updater.hasOffer : false
    readonly property bool isTrayOpen: reviewStore ? reviewStore.isTrayOpen : false
    readonly property alias content: main

    // Which disk island and session each section shows, and whether it scans.
    function sectionSpec(section) {
        const page = navigator ? navigator.cleanupPage : "system"
        switch (section) {
        case "overview": case "largeFiles": return { disk: "selected", selected: true, scans: true }
        case "explorer": return { disk: "", selected: true, scans: true }
        case "recovery": return { disk: "selected", selected: true, scans: false }
        case "cleanup": return page === "trash" ? { disk: "selected", selected: true, scans: false }
                                                : { disk: "startup", selected: false, scans: true }
        default: return { disk: "startup", selected: false, scans: true }
        }
    }
    readonly property var spec: sectionSpec(selection)
    readonly property var session: sessions ? (spec.selected ? sessions.selected : sessions.startup) : null

    onWidthChanged: if (rootView) rootView.isWide = width >= 1280

    OnboardingView {
        anchors.fill: parent
        visible: !frame.showsMain
        model: frame.onboarding
        capacity: startupVolume.hasVolume ? { total: startupVolume.volumeTotal, free: startupVolume.volumeFree,
                                              purgeable: startupVolume.volumePurgeable } : null
        ScanRingState { id: startupVolume; session: frame.sessions ? frame.sessions.startup : null }
        Connections {
            target: Qt.application
            function onStateChanged() {
                if (Qt.application.state === Qt.ApplicationActive && frame.onboarding && !frame.showsMain)
                    frame.onboarding.recheckAccess()
            }
        }
    }

    Item {
        id: main
        objectName: "mainContent"
        anchors.fill: parent
        visible: frame.showsMain

        Rectangle {
            anchors.fill: parent
            color: Scheme.palette.neutral.step1
        }

        Item {
            id: sectionArea
            anchors.fill: parent
            anchors.leftMargin: 88

            SectionToolbar {
                id: toolbar
                anchors { left: parent.left; right: parent.right; top: parent.top }
                z: 2
                sessions: frame.sessions
                session: frame.session
                reviewStore: frame.reviewStore
                disk: frame.spec.disk
                scans: frame.spec.scans
                showsBackChip: frame.navigator ? frame.navigator.showsBackChip : false
                tripOrigin: frame.navigator ? frame.navigator.tripOrigin : ""
                onBack: frame.navigator.back()
                // A section's own controls (the Overview's mode choice) sit among the islands.
                controls: section.item && section.item.modeChoice !== undefined ? section.item.modeChoice : null
            }

            // The Overview draws under the floating toolbar; the sections without a model yet keep
            // their placeholder below it.
            readonly property var overview: frame.rootView && frame.rootView.overview ? frame.rootView.overview : null
            Loader {
                id: section
                objectName: "sectionSlot"
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                anchors.top: item && item.objectName === "overviewScreen" ? parent.top : toolbar.bottom
                sourceComponent: frame.selection === "overview" && sectionArea.overview ? overviewSection : placeholderSection
            }
            Component {
                id: overviewSection
                OverviewScreen {
                    objectName: "overviewScreen"
                    model: sectionArea.overview
                    topInset: toolbar.height
                    onGrantAccess: if (frame.rootView) frame.rootView.openAccessSettings()
                }
            }
            Component {
                id: placeholderSection
                SectionPlaceholder {
                    objectName: "section_" + frame.selection
                    title: frame.navigator ? frame.navigator.title(frame.selection) : ""
                    session: frame.session
                    scans: frame.spec.scans
                }
            }

            // The Review tray floats over the section, top-trailing.
            Loader {
                id: tray
                objectName: "reviewTraySlot"
                anchors { right: parent.right; top: toolbar.bottom; bottom: parent.bottom; margins: 14 }
                z: 3
                active: frame.isTrayOpen && ShellTexts.hasResource(frame.trayUrl)
                source: active ? frame.trayUrl : ""
                onLoaded: {
                    if (item.hasOwnProperty("store")) item.store = frame.reviewStore
                    if (item.hasOwnProperty("isWide")) item.isWide = Qt.binding(() => frame.width >= 1280)
                }
                Connections {
                    target: tray.item
                    ignoreUnknownSignals: true
                    function onOpenRecovery() {
                        frame.reviewStore.isTrayOpen = false
                        frame.navigator.selection = "recovery"
                    }
                }
            }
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
