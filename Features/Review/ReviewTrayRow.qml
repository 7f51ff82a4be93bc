import Kelvarin.Review
import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Resources

// One tray line for one group: check box, icon, title, owner or note, size or "Review again",
// safety mark. Activating the row opens the group's detail, also during a run.
Item {
    id: row

    property var group: ({})
    property bool isEnabled: true
    property bool isOpen: false
    signal open
    signal reviewAgain
    signal selectAll(bool selected)
    signal removeRequested

    readonly property int selectedCount: group.selectedCount || 0
    readonly property int itemCount: group.itemCount || 0
    readonly property bool hasNote: (group.note || "") !== ""

    implicitHeight: content.implicitHeight + 20
    implicitWidth: 380
    ToolTip.visible: hover.hovered
    ToolTip.text: group.help || ""
    ToolTip.delay: 800

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: row.isOpen ? Scheme.palette.neutral.step4 : "transparent"
    }
    HoverHandler {
        id: hover
    }
    // A press on "Review again" is the button's alone, also while it is dimmed: the button watches
    // the press as this handler does, so both would answer it.
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: eventPoint => {
            if (!reviewAgainButton.visible || !reviewAgainButton.contains(reviewAgainButton.mapFromItem(row, eventPoint.position)))
                row.open();
        }
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: {
            menu.active = true;
            (menu.item as Menu).popup();
        }
    }
    // Made on the first right click: a list of thousands of rows makes no menus it never shows.
    Loader {
        id: menu
        active: false
        sourceComponent: Menu {
            MenuItem {
                text: qsTr("Remove from Review")
                enabled: row.isEnabled
                onTriggered: row.removeRequested()
            }
        }
    }

    Row {
        id: content
        x: 6
        width: parent.width - 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        ReviewCheckBox {
            objectName: "trayRowCheck"
            anchors.verticalCenter: parent.verticalCenter
            enabled: row.isEnabled
            label: qsTr("Select %1").arg(row.group.title || "")
            checkState: row.selectedCount === 0 ? Qt.Unchecked : row.selectedCount >= row.itemCount ? Qt.Checked : Qt.PartiallyChecked
            onToggled: selected => row.selectAll(selected)
        }
        ItemIcon {
            anchors.verticalCenter: parent.verticalCenter
            side: 32
            symbol: row.group.symbol || ""
            ownerName: row.group.ownerName || ""
            ownerIcon: row.group.ownerIcon || ""
            ecosystem: row.group.ecosystem || ""
            toolSymbol: row.group.toolSymbol || ""
            toolTint: row.group.toolTint || ""
        }
        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            width: content.width - 16 - 32 - trailing.width - 8 - 12 * 4
            Accessible.role: Accessible.Button
            Accessible.name: [row.group.title || "", row.group.engine || ""].filter(t => t !== "").join(", ")
            Accessible.description: qsTr("Shows what the row holds")
            Accessible.selected: row.isOpen
            Accessible.onPressAction: row.open()
            // A Docker object's engine stands beside its name while the list holds two engines'.
            Row {
                width: parent.width
                spacing: 6
                Text {
                    id: titleText
                    width: Math.min(implicitWidth, parent.width - (engineText.visible ? engineText.implicitWidth + 6 : 0))
                    text: row.group.title || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Scheme.palette.neutral.step12
                }
                Text {
                    id: engineText
                    objectName: "rowEngine"
                    visible: text !== ""
                    anchors.baseline: titleText.baseline
                    text: row.group.engine || ""
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: Scheme.palette.neutral.step11
                }
            }
            Text {
                width: parent.width
                visible: text !== ""
                text: row.hasNote ? (row.group.noteText || "") : (row.group.ownerName || "")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 11
                color: row.hasNote && row.group.canReviewAgain ? Scheme.palette.warning.step11 : Scheme.palette.neutral.step11
            }
        }
        Row {
            id: trailing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            ReviewTextButton {
                id: reviewAgainButton
                objectName: "reviewAgainButton"
                anchors.verticalCenter: parent.verticalCenter
                visible: !!row.group.canReviewAgain
                kind: "link"
                text: qsTr("Review again")
                enabled: row.isEnabled
                onClicked: row.reviewAgain()
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                visible: !row.group.canReviewAgain
                text: ByteUnitsStore.format(row.group.bytes || 0)
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Scheme.palette.neutral.step12
            }
            SafetyMark {
                anchors.verticalCenter: parent.verticalCenter
                safety: row.group.safety || "safe"
                side: 8
            }
        }
    }
}
