import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Kelvarin.HUD
import Kelvarin.Resources
import Kelvarin.Review

// One group explained: what it is, its size, how safe, and its items with their own check boxes.
Item {
    id: detail

    required property ReviewStore store
    property string groupID: ""
    property bool showsClose: false
    readonly property var group: { detail.store.groups; return detail.store.group(groupID) }
    readonly property var items: { detail.store.items; return detail.store.groupItems(groupID) }
    readonly property bool busy: detail.store.isBusy
    readonly property string safety: group.safety || "safe"
    readonly property var ramp: safety === "safe" ? Scheme.palette.success : safety === "oneWay" ? Scheme.palette.danger : Scheme.palette.warning
    readonly property real scale: { var m = 1; for (var i = 0; i < items.length; ++i) m = Math.max(m, items[i].bytes); return m }
    property bool showsAll: false
    signal close()

    Row {
        id: top
        anchors.right: parent.right
        spacing: 8
        ReviewIconButton { symbol: "folder"; label: qsTr("Show in Finder"); onClicked: ReviewReveal.show(detail.items.map(i => i.path)) }
        ReviewIconButton { visible: detail.showsClose; symbol: "xmark"; label: qsTr("Close"); onClicked: detail.close() }
    }

    Flickable {
        id: flick
        anchors.top: top.bottom
        anchors.topMargin: 6
        anchors.bottom: remove.top
        anchors.bottomMargin: 12
        width: parent.width
        contentHeight: body.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { }

        Column {
            id: body
            width: flick.width
            spacing: 18
            Column {
                width: parent.width
                spacing: 8
                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 70; height: 70
                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        color: "transparent"
                        border.width: detail.safety === "oneWay" ? 2.5 : 2
                        border.color: detail.ramp.step9
                        layer.enabled: detail.safety !== "checkFirst" && !Theme.increasedContrast
                        layer.effect: Glow { radius: 9; samples: 17; color: detail.ramp.faded(9, detail.safety === "oneWay" ? 0.5 : 0.45); transparentBorder: true }
                    }
                    ItemIcon { anchors.centerIn: parent; side: 56; symbol: detail.group.symbol || ""; ownerName: detail.group.ownerName || "" }
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: detail.group.title || ""
                    textFormat: Text.PlainText
                    font.pixelSize: 20
                    font.weight: Font.Bold
                    color: Scheme.palette.neutral.step12
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: ByteUnitsStore.format(detail.group.bytes || 0)
                    font.pixelSize: 34
                    font.weight: Font.DemiBold
                    color: Scheme.palette.neutral.step12
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 6
                    SafetyMark { safety: detail.safety; side: 8; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: detail.group.safetyTitle || ""; font.pixelSize: 12; font.weight: Font.DemiBold; color: detail.ramp.step11 }
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: detail.group.safetyDetail || ""
                    font.pixelSize: 12
                    color: Scheme.palette.neutral.step11
                }
            }
            Column {
                width: parent.width
                spacing: 6
                Text {
                    text: qsTr("%1 items").arg(detail.items.length).toUpperCase()
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.6
                    color: Scheme.palette.neutral.step11
                }
                Repeater {
                    model: detail.showsAll ? detail.items : detail.items.slice(0, 40)
                    Column {
                        id: itemRow
                        required property var modelData
                        width: body.width
                        Rectangle { width: parent.width; height: 1; color: Scheme.palette.neutral.step5 }
                        Row {
                            width: parent.width
                            topPadding: 9
                            bottomPadding: 9
                            spacing: 10
                            opacity: itemRow.modelData.isSelected ? 1 : 0.6
                            ReviewCheckBox {
                                anchors.verticalCenter: parent.verticalCenter
                                enabled: !detail.busy && itemRow.modelData.canBeSelected !== false
                                label: qsTr("Select %1").arg(itemRow.modelData.title)
                                checkState: itemRow.modelData.isSelected ? Qt.Checked : Qt.Unchecked
                                onToggled: selected => detail.store.setSelected(selected, [itemRow.modelData.id])
                            }
                            Column {
                                width: parent.width - 16 - 16 - 20
                                spacing: 5
                                Item {
                                    width: parent.width
                                    height: name.implicitHeight
                                    Text { id: name; width: parent.width - size.width - 8; text: itemRow.modelData.title; textFormat: Text.PlainText; elide: Text.ElideMiddle; font.pixelSize: 12; color: Scheme.palette.neutral.step12 }
                                    Text { id: size; anchors.right: parent.right; text: ByteUnitsStore.format(itemRow.modelData.bytes); font.pixelSize: 12; color: Scheme.palette.neutral.step11 }
                                }
                                Rectangle {
                                    width: parent.width; height: 4; radius: 2
                                    color: Scheme.palette.neutral.step4
                                    Accessible.ignored: true
                                    Rectangle { height: 4; radius: 2; color: detail.ramp.step9; width: Math.max(3, parent.width * itemRow.modelData.bytes / detail.scale) }
                                }
                            }
                            Symbol {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "xmark.circle.fill"
                                size: 14
                                color: Scheme.palette.neutral.step9
                                opacity: detail.busy ? 0.45 : 1
                                Accessible.role: Accessible.Button
                                Accessible.name: qsTr("Remove %1 from Review").arg(itemRow.modelData.title)
                                Accessible.onPressAction: if (!detail.busy) detail.store.remove([itemRow.modelData.id])
                                TapHandler { enabled: !detail.busy; onTapped: detail.store.remove([itemRow.modelData.id]) }
                            }
                        }
                    }
                }
                ReviewTextButton {
                    visible: !detail.showsAll && detail.items.length > 40
                    kind: "link"
                    text: qsTr("Show %1 more").arg(detail.items.length - 40)
                    onClicked: detail.showsAll = true
                }
            }
        }
    }
    ReviewTextButton {
        id: remove
        anchors.bottom: parent.bottom
        width: parent.width
        text: qsTr("Remove from Review")
        enabled: !detail.busy
        onClicked: detail.store.removeGroup(detail.groupID)
    }
}
