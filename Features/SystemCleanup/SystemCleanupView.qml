import QtQuick
import Kelvarin.HUD
import Kelvarin.ScanSessions
import Kelvarin.SystemCleanup

// The System Cleanup page of the Cleanup section, always on the startup disk: the gate until its
// groups are built (and for the finishing moment after a scan), the locked gate when the last scan
// failed, then the page: what it found and the list's note, and the caches the rules do not explain.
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
            objectName: "systemCleanupPage"
            spacing: 0

            SystemCleanupFacts {
                facts: view.model.facts
                leftPadding: 26
                rightPadding: 26
                topPadding: 22
                bottomPadding: 18
            }

            Column {
                x: 22
                width: view.width - 44
                spacing: 12

                Text {
                    objectName: "systemCleanupNote"
                    width: 290
                    text: view.model.listNote
                    color: Scheme.palette.neutral.step11
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }

                UnidentifiedCachesRow {
                    visible: view.model.unidentifiedCaches >= 1
                    width: parent.width
                    bytesText: view.model.unidentifiedCachesText
                    folder: view.model.cachesFolder
                }
            }
        }
    }
}
