import Kelvarin.Explorer
import Kelvarin.HUD
import QtQuick

// The Explorer's card for a scope whose scan failed: "This folder could not be read", scan again,
// and the sleeping tree drawn locked with the folder's listed sub-folders.
HUDFailure {
    id: card

    required property ExplorerSection section

    title: qsTr("Explorer")
    detail: qsTr("This folder could not be read")
    retryTitle: qsTr("Scan again")
    onRetryRequested: card.section.scanAgain()

    art: SleepingTreeView {
        anchors.fill: parent
        rootName: card.section.scopeTitle
        names: card.section.lockedNames
        lit: []
        isLocked: true
        isLive: false
    }

    leading: Column {
        spacing: 14

        HUDFact {
            objectName: "scopeFact"
            title: qsTr("Scope")
            value: card.section.scopeTitle
        }

        HUDFact {
            title: qsTr("Files changed")
            value: qsTr("None")
        }

        HUDReadoutList {
            title: qsTr("Top folders")
            listWidth: 250
            rows: card.section.lockedRows
        }
    }
}
