import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// What is special about the shown disk: disconnected, not scanned yet, or only one folder scanned.
Column {
    id: root

    required property var note

    objectName: "captionNote"
    spacing: 6

    StatusBadge {
        visible: root.note.isDisconnected ?? false
        tone: "protected"
        title: qsTr("Disconnected")
        symbol: "externaldrive.badge.xmark"
    }

    Text {
        textFormat: Text.PlainText
        visible: root.note.isNotScanned ?? false
        text: qsTr("Not scanned yet")
        font: HUDType.callout
        color: Scheme.palette.neutral.step11
    }

    Text {
        textFormat: Text.PlainText
        objectName: "scopeLine"
        visible: root.note.hasScope ?? false
        width: Math.min(implicitWidth, 480)
        text: root.note.scope ?? ""
        elide: Text.ElideRight
        font: HUDType.callout
        color: Scheme.palette.neutral.step11
    }
}
