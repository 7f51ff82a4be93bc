import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD
import Kelvarin.Settings
import Kelvarin.ScanSessions

// The heads-up display over the Overview's city while the selected disk waits for its map: the
// scan gate titled with the product's name, the idle town, the volume's resources on the left,
// the six data sectors on the right and the Scan action. It stays up for the 1.5 s after a scan
// finished (`isFinishing`, which the screen reads), and is empty otherwise.
Item {
    id: hud

    required property OverviewModel model
    // Whether Full Disk Access is granted: asked when the HUD comes on screen and each time the
    // application becomes active. Linux has no such gate, so the standard probe says yes.
    property AccessProbe access: AccessProbe {
    }
    readonly property bool isGranted: !access.checked || access.granted
    readonly property bool isFinishing: finishing.active
    readonly property ScanSession session: model ? model.sessions.selected : null
    readonly property bool isShown: reading.isWaitingForMap || isFinishing
    readonly property bool isIdle: reading.isIdle
    readonly property bool isStartupDisk: !!session && session.rootPath === "/"
    readonly property real locked: !isGranted && isStartupDisk ? 1 : 0
    readonly property string detail: !isIdle ? qsTr("Buildings rise as they are read") : locked === 1 ? qsTr("4 zones will stay dark") : qsTr("%1 to map on %2").arg(reading.usedText).arg(session ? model.sessions.displayNameOf(session) : "")
    readonly property string footnote: isIdle && !isStartupDisk ? qsTr("Files on this disk can be looked at but not sent to Review.") : ""

    objectName: "overviewHUD"

    onIsShownChanged: if (isShown)
        access.check()
    Component.onCompleted: if (isShown)
        access.check()

    HUDSession {
        id: reading

        session: hud.session ?? null
    }

    // The phase handler: a scan that ends in done keeps the HUD up for 1.5 s.
    ScanFinishing {
        id: finishing

        phase: reading.phase
    }

    HUDGate {
        objectName: "overviewGate"
        anchors.fill: parent
        visible: hud.isShown
        title: "KELVARIN"
        titleSize: 56
        phase: reading.phase
        hasVolume: reading.hasVolume
        volumeTotal: reading.volumeTotal
        volumeFree: reading.volumeFree
        volumePurgeable: reading.volumePurgeable
        volumeReserved: reading.volumeReserved
        countedBytes: reading.countedBytes
        countedFiles: reading.countedFiles
        startedAt: reading.startedAt
        canScan: true
        detail: hud.detail
        footnote: hud.footnote
        isFinishing: hud.isFinishing
        showsBeam: false
        // Once the sleeping town has faded, the city the scan builds shows through the ground.
        groundOpacity: hud.isIdle ? 1 : 0.55
        Behavior on groundOpacity  {
            enabled: !Theme.reduceMotion
            SequentialAnimation {
                PauseAnimation {
                    duration: 500
                }
                NumberAnimation {
                    duration: 600
                    easing.type: Easing.InCubic
                }
            }
        }
        onScanRequested: hud.model.startScan()
        onStopRequested: if (hud.session)
            hud.session.stop()

        art: OverviewHUDCity {
            anchors.fill: parent
            isIdle: hud.isIdle
            locked: hud.locked
        }

        leading: Column {
            spacing: 14

            HUDResources {
                capacity: reading.capacity
            }

            HUDLockedChip {
                visible: hud.isIdle && hud.locked === 1
            }
        }

        trailing: HUDSectors {
            sectors: reading.sectors
            isWaiting: hud.isIdle
        }
    }
}
