import QtQuick
import Kelvarin.HUD
import Kelvarin.Resources
import Kelvarin.Trash

// No Trash folder could be read and nothing was found: the access card, with every Trash folder
// and its size or a lock, and what the history recorded in the folders that could not be read.
HUDFailure {
    id: gate

    required property TrashModel model
    signal openRecovery

    objectName: "trashGate"
    title: qsTr("Trash")
    detail: qsTr("macOS hides the Trash without Full Disk Access")
    retryTitle: qsTr("Open the Trash")
    refusal: model.refusalText
    onRetryRequested: model.reload()

    // The vault follows the card's phase: the lid rises once access is being granted and the lock
    // opens once it is; nothing glides under reduced motion.
    art: SleepingVaultView {
        anchors.fill: parent
        lidLift: gate.phase === "locked" ? 0 : 1
        isLocked: gate.phase !== "granted"
        Behavior on lidLift  {
            enabled: !Theme.reduceMotion
            NumberAnimation {
                duration: 800
                easing.type: Easing.OutCubic
            }
        }
    }

    leading: Column {
        objectName: "recordedPanel"
        spacing: 14
        Text {
            textFormat: Text.PlainText
            text: qsTr("Recorded by KELVARIN").toUpperCase()
            font: HUDType.label
            color: Scheme.palette.signal.faded(9, 0.6)
        }
        Text {
            textFormat: Text.PlainText
            visible: gate.model.recordedCount === 0
            width: 300
            wrapMode: Text.WordWrap
            text: qsTr("Nothing moved by KELVARIN waits in the Trash")
            font.pixelSize: 13
            color: Scheme.palette.neutral.step11
        }
        HUDFact {
            visible: gate.model.recordedCount > 0
            title: qsTr("Items moved")
            value: String(gate.model.recordedCount)
            Accessible.description: qsTr("Recorded, not checked against the Trash")
        }
        HUDFact {
            visible: gate.model.recordedCount > 0
            title: qsTr("Size")
            value: ByteUnitsStore.format(gate.model.recordedBytes)
            Accessible.description: qsTr("Recorded, not checked against the Trash")
        }
        HUDReadoutList {
            visible: gate.model.recordedCount > 0
            title: qsTr("By source")
            listWidth: 300
            rows: gate.model.recordedSources.map(row => ({
                            "id": row.id,
                            "title": row.title,
                            "value": ByteUnitsStore.format(row.bytes),
                            "share": row.share,
                            "swatch": row.tint !== "" ? Scheme.palette[row.tint] : undefined,
                            "isLocked": false
                        }))
        }
        Text {
            textFormat: Text.PlainText
            visible: gate.model.recordedCount > 0
            width: 300
            wrapMode: Text.WordWrap
            text: qsTr("From KELVARIN's history, not checked against the Trash")
            font.pixelSize: 11
            color: Scheme.palette.neutral.step11
        }
        Text {
            textFormat: Text.PlainText
            objectName: "putBackFromRecovery"
            visible: gate.model.recordedCount > 0
            text: qsTr("Put back from Recovery").toUpperCase()
            font: HUDType.label
            color: Scheme.palette.signal.step9
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Put back from Recovery")
            Accessible.onPressAction: gate.openRecovery()
            TapHandler {
                onTapped: gate.openRecovery()
            }
        }
    }

    trailing: HUDReadoutList {
        objectName: "trashByDisk"
        title: qsTr("Trash by disk")
        listWidth: 250
        rows: gate.model.disks.map(row => ({
                        "id": row.id,
                        "title": row.title,
                        "value": row.hasValue ? ByteUnitsStore.format(row.bytes) : undefined,
                        "share": 0,
                        "isLocked": row.locked
                    }))
    }
}
