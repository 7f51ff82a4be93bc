import QtQuick
import Kelvarin.HUD
import Kelvarin.ScanSessions
import Kelvarin.ToolCards
import Kelvarin.SystemCleanup

// The System Cleanup page of the Cleanup section, always on the startup disk: the gate until its
// groups are built (and for the finishing moment after a scan), the locked gate when the last scan
// failed, then the page: what it found, the groups in the Developer section's list beside the
// selected group's card (rows go to Review from there), and the caches the rules do not explain.
// The model follows the scan while the page shows.
Rectangle {
    id: view

    required property SystemCleanupModel model
    readonly property bool showsGate: finishing.active || ["idle", "scanning", "matching"].includes(model.stage)

    objectName: "systemCleanupView"
    Scheme.forced: Scheme.Dark
    color: Scheme.palette.neutral.step1
    Accessible.name: qsTr("System Cleanup")

    Component.onCompleted: {
        model.running = true;
        model.readSnapshots();
    }
    Component.onDestruction: model.running = false

    ScanFinishing {
        id: finishing

        phase: hud.phase
    }

    HUDSession {
        id: hud

        session: view.model.session
    }

    Loader {
        anchors.fill: parent
        sourceComponent: view.showsGate ? gate : view.model.stage === "unreadable" ? lockedGate : page
    }

    Component {
        id: gate

        SystemCleanupGate {
            model: view.model
            isFinishing: finishing.active
        }
    }

    Component {
        id: lockedGate

        SystemCleanupLockedGate {
            model: view.model
        }
    }

    Component {
        id: page

        Column {
            id: pageColumn

            objectName: "systemCleanupContent"
            spacing: 0

            SystemCleanupFacts {
                id: facts

                facts: view.model.facts
                leftPadding: 26
                rightPadding: 26
                topPadding: 22
                bottomPadding: 18
            }

            Item {
                id: body

                x: 22
                width: view.width - 44
                height: view.height - facts.height - 18

                // The groups, then the local snapshots' row where they are listed.
                Column {
                    id: left

                    width: 290
                    height: parent.height
                    spacing: 12

                    DeveloperToolList {
                        width: parent.width
                        height: parent.height - (snapshots.visible ? snapshots.height + parent.spacing : 0)
                        presenter: view.model.groupList
                        note: view.model.listNote
                        arrival: view.model.arrival
                        onSelected: ecosystem => view.model.selection = ecosystem
                        onArrived: view.model.arrival = ""
                    }

                    SnapshotsRow {
                        id: snapshots

                        visible: view.model.listsSnapshots
                        width: parent.width
                        count: view.model.snapshotCount
                        isSelected: view.model.detail === "snapshots"
                        onSelected: view.model.selection = "snapshots"
                    }
                }

                Item {
                    anchors.left: left.right
                    anchors.leftMargin: 18
                    anchors.right: parent.right
                    height: parent.height

                    Loader {
                        anchors.fill: parent
                        active: view.model.detail === "snapshots"
                        sourceComponent: LocalSnapshotsCard {
                            count: view.model.snapshotCount
                            oldest: view.model.snapshotOldest
                            isEmptyScan: view.model.isEmptyScan
                            command: view.model.snapshotCommand
                            onCopy: view.model.copySnapshotCommand()
                            onOpenDiskUtility: view.model.openDiskUtility()
                        }
                    }

                    DeveloperMessage {
                        objectName: "systemCleanupNothing"
                        anchors.fill: parent
                        visible: view.model.detail === "nothing"
                        symbol: "checkmark.circle"
                        title: qsTr("Nothing to clean in caches, logs, temporary files or installers.")
                    }

                    // The selected group's card, made again for another group so its rows start
                    // closed; the caches the rules do not explain stand under the caches card.
                    Repeater {
                        model: view.model.detail === "group" ? [view.model.groupCard.ecosystem] : []

                        delegate: Column {
                            id: groupDetail

                            required property string modelData
                            readonly property bool showsUnidentified: modelData === "caches" && view.model.unidentifiedCaches >= 1

                            width: parent.width
                            height: parent.height
                            spacing: 12

                            DeveloperToolCard {
                                width: parent.width
                                height: parent.height - (unidentified.visible ? unidentified.height + parent.spacing : 0)
                                presenter: view.model.groupCard
                            }

                            UnidentifiedCachesRow {
                                id: unidentified

                                visible: groupDetail.showsUnidentified
                                width: parent.width
                                bytesText: view.model.unidentifiedCachesText
                                onReveal: view.model.revealCaches()
                            }
                        }
                    }
                }
            }
        }
    }
}
