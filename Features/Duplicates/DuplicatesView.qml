import QtQuick
import Kelvarin.HUD
import Kelvarin.Duplicates

// The Duplicates section: the scan gate until the map is complete (and for 1.5 s after a scan
// finishes), the failure card when the disk could not be read, the find gate until a find found
// copies, then the results. The model follows the scan while the section is shown.
Item {
    id: view

    required property DuplicatesModel model
    readonly property int face: finishing.active ? DuplicatesModel.FinishingGate : model.stageFace
    // The results; until the results views land, the section shows the find gate's texts there.
    property Component results: null

    objectName: "duplicatesView"
    Scheme.forced: Scheme.Dark

    Component.onCompleted: model.running = true
    Component.onDestruction: model.running = false

    Rectangle {
        anchors.fill: parent
        color: Scheme.palette.neutral.step1
    }

    HUDSession {
        id: reading

        session: view.model.session
    }

    ScanFinishing {
        id: finishing

        phase: reading.phase
    }

    Loader {
        id: content

        objectName: "duplicatesFace"
        anchors.fill: parent
        sourceComponent: {
            switch (view.face) {
            case DuplicatesModel.LockedGate:
                return lockedGate
            case DuplicatesModel.FindGate:
                return findGate
            case DuplicatesModel.Results:
                return view.results ? view.results : findGate
            default:
                return scanGate
            }
        }
    }

    Component {
        id: scanGate

        DuplicatesGate {
            model: view.model
            isFinishing: view.face === DuplicatesModel.FinishingGate
        }
    }

    Component {
        id: lockedGate

        DuplicatesLockedGate {
            model: view.model
        }
    }

    Component {
        id: findGate

        DuplicatesFindGate {
            model: view.model
        }
    }
}
