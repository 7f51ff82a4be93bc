import QtQuick
import Kelvarin.HUD
import Kelvarin.Trash
import Kelvarin.SystemCleanup
import Kelvarin.CleanupSection

// The Cleanup section: the page its navigator's Cleanup page names, System Cleanup or the Trash.
// The page choice itself sits in the window's toolbar on both pages.
SectionScreen {
    id: screen

    required property CleanupSectionModel model

    objectName: "cleanupSectionScreen"

    Loader {
        id: page
        objectName: "cleanupPage"
        anchors.fill: parent
        sourceComponent: screen.model.page === "trash" ? trashPage : systemPage
    }

    Component {
        id: trashPage
        TrashScreen {
            id: trash

            model: screen.model.trash
            topInset: screen.topInset
            onOpenRecovery: screen.model.openRecovery()

            // The section stands on the Trash page's ground while it shows; the system page has none.
            Binding {
                target: screen
                property: "color"
                value: trash.color
            }
        }
    }

    // The System Cleanup page; while it shows, a group an Overview link asked for is handed over.
    Component {
        id: systemPage
        Item {
            objectName: "systemCleanupPage"
            Component.onCompleted: screen.model.setSystemPageShown(true)
            Component.onDestruction: screen.model.setSystemPageShown(false)

            Loader {
                anchors.fill: parent
                anchors.topMargin: screen.topInset
                active: screen.model.systemCleanup !== null
                sourceComponent: SystemCleanupView {
                    model: screen.model.systemCleanup
                }
            }
        }
    }
}
