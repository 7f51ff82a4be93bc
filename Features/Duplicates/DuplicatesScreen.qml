import QtQuick
import Kelvarin.HUD
import Kelvarin.Duplicates

// The Duplicates section: the scan gate until the map is complete (and for 1.5 s after a scan
// finishes), the failure card when the disk could not be read, the find gate until a find found
// copies, then the header, the list with the selection bar over it and the selected group's card.
// The model follows the scan while the section is shown.
SectionScreen {
    id: screen

    required property DuplicatesModel model
    readonly property int face: finishing.active ? DuplicatesModel.FinishingGate : model.stageFace

    objectName: "duplicatesScreen"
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

    ScanFinishing {
        id: finishing

        phase: screen.model.gatePhase
    }

    Loader {
        id: content

        objectName: "duplicatesFace"
        anchors.fill: parent
        sourceComponent: {
            switch (screen.face) {
            case DuplicatesModel.LockedGate:
                return lockedGate;
            case DuplicatesModel.FindGate:
                return findGate;
            case DuplicatesModel.Results:
                return results;
            default:
                return scanGate;
            }
        }
    }

    Component {
        id: scanGate

        DuplicatesGate {
            model: screen.model
            isFinishing: screen.face === DuplicatesModel.FinishingGate
        }
    }

    Component {
        id: lockedGate

        DuplicatesLockedGate {
            model: screen.model
        }
    }

    Component {
        id: findGate

        DuplicatesFindGate {
            model: screen.model
        }
    }

    Component {
        id: results

        Item {
            objectName: "duplicatesResults"

            DuplicatesHeader {
                id: header

                anchors {
                    left: parent.left
                    right: parent.right
                    top: parent.top
                }
                anchors {
                    leftMargin: 22
                    rightMargin: 22
                    topMargin: 18
                }
                model: screen.model
            }

            DuplicateList {
                id: list

                anchors {
                    left: parent.left
                    top: header.bottom
                    bottom: parent.bottom
                }
                anchors {
                    leftMargin: 22
                    topMargin: 16
                    bottomMargin: 18
                }
                anchors.right: card.visible ? card.left : parent.right
                anchors.rightMargin: card.visible ? 18 : 22
                model: screen.model
            }

            DuplicatesSelectionBar {
                anchors.horizontalCenter: list.horizontalCenter
                anchors.bottom: list.bottom
                anchors.bottomMargin: 16
                model: screen.model
            }

            // A fresh card for each group, so nothing of the last one stays.
            Loader {
                id: card

                readonly property string groupID: screen.model.card.id ?? ""

                anchors {
                    right: parent.right
                    top: header.bottom
                    bottom: parent.bottom
                }
                anchors {
                    rightMargin: 22
                    topMargin: 16
                    bottomMargin: 18
                }
                width: 300
                visible: groupID !== ""
                active: visible
                onGroupIDChanged: {
                    active = false;
                    active = visible;
                }
                sourceComponent: DuplicateCard {
                    model: screen.model
                }
            }
        }
    }
}
