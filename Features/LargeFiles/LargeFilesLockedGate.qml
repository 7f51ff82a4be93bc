import Kelvarin.HUD
import Kelvarin.LargeFiles
import QtQuick

// The card for a shown disk whose scan failed: "This disk could not be read", and scan again. The
// art shows the lock only while access is missing, not for every failure.
HUDFailure {
    id: card

    required property LargeFilesSection section

    title: qsTr("Large Files")
    detail: qsTr("This disk could not be read")
    retryTitle: qsTr("Scan again")
    onRetryRequested: {
        const session = card.section.model ? card.section.model.sessions.selected : null;
        if (session)
            session.scan();
    }

    art: SleepingBlocksView {
        anchors.fill: parent
        progress: 0
        isLocked: card.phase === "locked"
        isLive: false
    }

    trailing: LargeFilesKindReadouts {
        isLocked: card.phase === "locked"
    }
}
