import Kelvarin.Overview
import QtQuick
import Qt5Compat.GraphicalEffects
import Kelvarin.HUD

// The block over the lower left of the city: the disk's headline figure, the used space by
// category, when it was scanned and a note about the disk. Casts a shadow onto the city.
Column {
    id: root

    required property OverviewModel model
    readonly property var caption: model.caption
    readonly property var note: model.note

    objectName: "caption"
    spacing: 2
    layer.enabled: true
    layer.effect: DropShadow {
        color: Scheme.palette.neutral.step1
        radius: 8
        samples: 17
        transparentBorder: true
    }

    Column {
        objectName: "headline"
        visible: root.caption.value !== ""
        spacing: 2
        Accessible.role: Accessible.StaticText
        Accessible.name: root.caption.title + ", " + root.caption.value + ", " + root.caption.detail

        Text {
            textFormat: Text.PlainText
            objectName: "headlineTitle"
            text: root.caption.title
            font: HUDType.system(12, Font.Medium)
            color: Scheme.palette.neutral.step11
        }

        Row {
            spacing: 12

            Text {
                id: value
                textFormat: Text.PlainText

                objectName: "headlineValue"
                text: root.caption.value
                font: HUDType.system(44, Font.DemiBold)
                color: Scheme.palette.neutral.step12
            }

            Text {
                textFormat: Text.PlainText
                anchors.baseline: value.baseline
                visible: text !== ""
                text: root.caption.extra
                font: HUDType.system(24, Font.DemiBold)
                color: Scheme.palette.neutral.step12
            }
        }

        Text {
            textFormat: Text.PlainText
            objectName: "headlineDetail"
            text: root.caption.detail
            font: HUDType.system(15)
            color: Scheme.palette.neutral.step11
        }
    }

    Item {
        width: 1
        height: 14
        visible: root.model.presenter.hasGroups
    }

    BreakdownSummary {
        objectName: "summary"
        visible: root.model.presenter.hasGroups
        presenter: root.model.presenter
    }

    Text {
        textFormat: Text.PlainText
        objectName: "scannedLine"
        topPadding: 6
        visible: text !== ""
        text: root.caption.scanned
        font: HUDType.callout
        color: Scheme.palette.neutral.step11
    }

    VolumeCaptionNoteView {
        topPadding: 6
        visible: root.note.isShown
        note: root.note
    }
}
