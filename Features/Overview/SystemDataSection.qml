pragma ComponentBehavior: Bound

import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// The list's System Data section: the total, one row per part and a note that these are estimates.
Column {
    id: root

    property var view: ({})

    signal grantAccess

    objectName: "systemDataSection"
    spacing: 6

    Text {
        textFormat: Text.PlainText
        text: root.view.header ?? ""
        font: HUDType.system(13, Font.DemiBold)
        color: Scheme.palette.neutral.step11
    }

    Repeater {
        model: root.view.parts ?? []

        SystemDataRow {
            required property var modelData

            objectName: "systemDataRow"
            width: root.width
            part: modelData
            onGrantAccess: root.grantAccess()
        }
    }

    Text {
        textFormat: Text.PlainText
        width: parent.width
        wrapMode: Text.Wrap
        text: qsTr("Estimates from the last scan. System Settings may show another total: Apple does not say how it counts System Data.")
        font: HUDType.system(11)
        color: Scheme.palette.neutral.step11
    }
}
