import QtQuick
import Kelvarin.HUD
import Kelvarin.Leftovers

// The Leftovers section: the scan gate until a report of the startup disk's scan stands (and for
// 1.5 s after a scan finishes), the failure card when the disk could not be read, the empty state,
// else the header, the outcome of the last move, the shelf with the selection bar over its bottom
// edge and the selected app's detail. The model follows the scan while the section is shown.
SectionScreen {
    id: screen

    required property LeftoversModel model
    signal openRecovery

    objectName: "leftoversScreen"
    Scheme.forced: Scheme.Dark
    color: Scheme.palette.neutral.step1
    // The section is dark in a light window too, and so are its check boxes and buttons.
    palette: darkControls

    ControlPalette {
        id: darkControls

        ramps: Theme.darkPalette
    }

    Component.onCompleted: model.running = true
    Component.onDestruction: model.running = false

    LeftoversSection {
        id: values

        model: screen.model
        isFinishing: finishing.active
    }

    ScanFinishing {
        id: finishing

        phase: values.gatePhase
    }

    Loader {
        objectName: "leftoversFace"
        anchors.fill: parent
        sourceComponent: {
            switch (values.face) {
            case "locked":
                return lockedGate;
            case "empty":
                return empty;
            case "content":
                return content;
            default:
                return gate;
            }
        }
    }

    Component {
        id: gate

        LeftoversGate {
            section: values
        }
    }

    Component {
        id: lockedGate

        LeftoversLockedGate {
            section: values
        }
    }

    Component {
        id: empty

        LeftoversEmpty {
            section: values
        }
    }

    Component {
        id: content

        Item {
            objectName: "leftoversContent"

            LeftoverHeader {
                id: header

                anchors {
                    left: parent.left
                    right: parent.right
                    top: parent.top
                    leftMargin: 26
                    rightMargin: 26
                    topMargin: 20
                }
                section: values
            }

            LeftoverOutcomeView {
                id: outcome

                anchors {
                    left: parent.left
                    right: parent.right
                    top: header.bottom
                    leftMargin: 22
                    rightMargin: 22
                    topMargin: 18
                }
                section: values
                onOpenRecovery: screen.openRecovery()
            }

            LeftoverShelf {
                id: shelf

                anchors {
                    left: parent.left
                    right: parent.right
                    top: outcome.bottom
                    bottom: detail.top
                    topMargin: outcome.visible ? 14 : 0
                    bottomMargin: detail.visible ? 12 : 0
                }
                section: values
            }

            LeftoverSelectionBar {
                anchors.horizontalCenter: shelf.horizontalCenter
                anchors.bottom: shelf.bottom
                anchors.bottomMargin: 16
                section: values
            }

            // A fresh detail for each app, so nothing of the last one stays.
            Loader {
                id: detail

                readonly property string appID: values.detail.id ?? ""

                anchors {
                    left: parent.left
                    right: parent.right
                    bottom: parent.bottom
                    leftMargin: 22
                    rightMargin: 22
                    bottomMargin: 18
                }
                height: visible && item ? (item as Item).implicitHeight : 0
                visible: appID !== ""
                active: visible
                onAppIDChanged: {
                    active = false;
                    active = visible;
                }
                sourceComponent: LeftoverDetail {
                    section: values
                }
            }
        }
    }
}
