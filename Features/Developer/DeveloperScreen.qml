import QtQuick
import Kelvarin.HUD
import Kelvarin.ScanSessions
import Kelvarin.Developer
import Kelvarin.ToolCards

// The Developer section: the gate until a report exists (and for 1.5 s after a scan finishes),
// the locked card for a failed scan, a message when the scan found no developer data, else the
// facts strip over the tool list and the selected tool's card with its projects panel. The
// content is always dark. The model follows the scans while the section is shown; the filters
// sit among the toolbar's islands.
SectionScreen {
    id: screen

    required property DeveloperModel model
    readonly property alias section: developerSection

    objectName: "developerScreen"
    Scheme.forced: Scheme.Dark
    color: Scheme.palette.neutral.step1
    Accessible.name: qsTr("Developer")
    toolbarControls: Component {
        DeveloperFilterIsland {
            section: screen.section
        }
    }

    Component.onCompleted: {
        model.running = true;
        developerSection.loadToolStates();
    }
    Component.onDestruction: model.running = false

    DeveloperSection {
        id: developerSection

        model: screen.model
        isFinishing: finishing.active
    }

    HUDSession {
        id: reading

        session: screen.model.session
    }

    ScanFinishing {
        id: finishing

        phase: reading.phase
    }

    // Made only while shown: the report's first frame does not make the gate's art.
    Loader {
        anchors.fill: parent
        anchors.topMargin: screen.topInset
        active: developerSection.face === "gate"
        sourceComponent: DeveloperGate {
            section: developerSection
            isFinishing: finishing.active
        }
    }

    Loader {
        anchors.fill: parent
        anchors.topMargin: screen.topInset
        active: developerSection.face === "lockedGate"
        sourceComponent: DeveloperLockedGate {
            section: developerSection
        }
    }

    // The messages are made only while shown: hidden, their texts and fonts would still be laid
    // out in the report's first frame.
    Loader {
        anchors.fill: parent
        anchors.topMargin: screen.topInset
        active: developerSection.face === "empty"
        sourceComponent: DeveloperMessage {
            objectName: "developerEmpty"
            symbol: "hammer"
            title: qsTr("No developer tools found")
            detail: developerSection.emptyDetail
        }
    }

    // The report: facts, then the tool list beside the selected tool's card.
    Loader {
        objectName: "developerReport"
        anchors.fill: parent
        anchors.topMargin: screen.topInset
        active: developerSection.face === "report"
        sourceComponent: Item {
            DeveloperFacts {
                id: facts

                x: 26
                y: 22
                width: parent.width - 52
                facts: developerSection.facts
            }

            DeveloperToolList {
                id: toolList

                anchors {
                    left: parent.left
                    top: facts.bottom
                    bottom: parent.bottom
                    leftMargin: 22
                    topMargin: 18
                    bottomMargin: 18
                }
                width: 290
                presenter: developerSection.toolList
                arrival: developerSection.arrival
                note: qsTr("Items go to the Trash, so you can put them back. Caches cleaned by their own tool can't be put back.")
                onSelected: ecosystem => developerSection.selectTool(ecosystem)
                onArrived: developerSection.arrived()
            }

            // Made once and refilled for each tool; the card closes its open rows for another tool.
            Loader {
                id: card

                objectName: "developerCard"
                anchors {
                    left: toolList.right
                    right: parent.right
                    top: toolList.top
                    bottom: parent.bottom
                    leftMargin: 18
                    rightMargin: 22
                    bottomMargin: 18
                }
                active: developerSection.cardKey !== ""
                sourceComponent: DeveloperToolCard {
                    presenter: developerSection.card
                    projectsPanel: panel
                    showsPanel: developerSection.hasPanel
                }
            }

            Loader {
                anchors.fill: card
                active: !card.active
                sourceComponent: DeveloperMessage {
                    objectName: "developerNoMatch"
                    symbol: "line.3.horizontal.decrease"
                    title: qsTr("Nothing matches these filters")
                }
            }

            Component {
                id: panel

                DeveloperProjectsPanel {
                    section: developerSection
                }
            }
        }
    }
}
