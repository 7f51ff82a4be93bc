import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Resources
import Kelvarin.Review
import "ListRefill.js" as ListRefill

// One group explained: what it is, its size, how safe and why, who suggested it, the tool that
// cleans it, and its items with their own check boxes.
Item {
    id: detail

    required property ReviewStore store
    property string groupID: ""
    property bool showsClose: false
    // Read again with every change the tray shows (the revision stands for the whole list) while
    // the detail shows; hidden, it keeps what it showed, so closing it or a tick behind it makes
    // nothing again, and it reads once more as it shows. Before it first shows it lays out stand-in
    // values, so its parts are made ahead and opening a group only fills them.
    property var group: ({})
    property var info: ({})
    property string readAt: ""
    readonly property bool busy: detail.store.isBusy
    readonly property string safety: group.safety || "safe"
    readonly property RampColors ramp: safety === "safe" ? Scheme.palette.success : safety === "oneWay" ? Scheme.palette.danger : Scheme.palette.warning
    readonly property int limit: 40
    property bool showsAll: false
    signal close

    // True while the title holds the focus, so assistive technologies start reading there.
    readonly property bool titleFocused: title.activeFocus

    function reread() {
        // Shown, it has a group; a moment without one (as it opens, before its group is bound)
        // keeps the rows it has.
        if (!visible || groupID === "") {
            if (readAt === "")
                standIn();
            return;
        }
        const at = groupID + "\n" + store.revision;
        if (at === readAt)
            return;
        readAt = at;
        group = store.group(groupID);
        info = store.detailInfo(groupID);
        itemList.show(store, groupID, showsAll ? -1 : limit);
        fillTexts();
    }
    function standIn() {
        standInRound(0);
    }
    function standInRound(round) {
        readAt = "standIn";
        const safety = ["safe", "oneWay", "checkFirst"][round % 3];
        group = {
            "title": "Group " + round,
            "bytes": 1e9 + round,
            "safety": safety,
            "safetyTitle": "Safe",
            "safetyDetail": "Comes back",
            "symbol": "folder"
        };
        info = {
            "impact": "Impact",
            "evidence": ["Evidence"],
            "comesBack": round % 2 === 0,
            "safety": "oneWay",
            "sourceName": "Source",
            "confidenceText": "High"
        };
        itemList.showStandIn(1, round);
        fillTexts();
    }
    // The script engine compiles a function to machine code once it has run a few times, but not
    // while a view is being made: laid out again with stand-in values once made, the detail has
    // its bindings compiled before it first opens instead of on the first openings.
    function compileAhead() {
        for (let round = 1; round <= 4 && readAt === "standIn"; ++round)
            standInRound(round);
    }
    function fillTexts() {
        ListRefill.refill(notes, [group.safetyDetail || "", info.impact || ""].filter(t => t !== "").map(t => ({
                            "line": t
                        })));
        ListRefill.refill(evidence, (info.evidence || []).map(t => ({
                            "line": t
                        })));
    }
    // Also while hidden: closing it goes back to the short list.
    onShowsAllChanged: if (readAt !== "" && readAt !== "standIn")
        itemList.show(store, groupID, showsAll ? -1 : limit)
    ReviewDetailList {
        id: itemList
    }
    ListModel {
        id: notes
    }
    ListModel {
        id: evidence
    }
    Connections {
        target: detail.store
        function onPresentationChanged() {
            detail.reread();
        }
    }

    // Another group, or the same one opened again, starts with the short list, and is read from
    // its title.
    onGroupIDChanged: {
        showsAll = false;
        reread();
        focusTitle();
    }
    onVisibleChanged: {
        if (!visible)
            showsAll = false;
        reread();
        focusTitle();
    }
    Component.onCompleted: {
        reread();
        focusTitle();
        if (readAt === "standIn")
            Qt.callLater(() => detail.compileAhead());
    }
    function focusTitle() {
        if (visible && groupID !== "")
            title.forceActiveFocus(Qt.OtherFocusReason);
    }

    Row {
        id: top
        anchors.right: parent.right
        spacing: 8
        ReviewIconButton {
            symbol: "folder"
            label: qsTr("Show in Finder")
            onClicked: ReviewReveal.show(itemList.pathKeys())
        }
        ReviewIconButton {
            objectName: "closeDetail"
            visible: detail.showsClose
            symbol: "xmark"
            label: qsTr("Close")
            onClicked: detail.close()
        }
    }

    // The title, facts and tool line stand still; only the item list scrolls. Where the sheet is
    // too short for both (the narrow tray in a low window), the list keeps room for a few rows and
    // the part above scrolls on its own.
    readonly property real spaceAbove: remove.y - 12 - (top.y + top.height + 6)
    readonly property real listRoom: Math.min(listFlick.contentHeight, 160)

    Flickable {
        id: flick
        objectName: "detailSummary"
        anchors.top: top.bottom
        anchors.topMargin: 6
        width: parent.width
        // What the list leaves; with too little room for both, they share it.
        height: Math.max(0, Math.min(body.implicitHeight, Math.max(detail.spaceAbove - 18 - detail.listRoom, (detail.spaceAbove - 18) / 2)))
        contentHeight: body.implicitHeight
        interactive: contentHeight > height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // Drawn for as long as the part cannot show all of itself, not only while it moves: a line
        // cut at its foot must read as one that scrolls.
        ScrollBar.vertical: ScrollBar {
            id: summaryBar
            policy: flick.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        Column {
            id: body
            // Clear of the scroll bar while it shows.
            width: flick.width - (flick.interactive ? summaryBar.width + 4 : 0)
            spacing: 18
            Column {
                width: parent.width
                spacing: 8
                // The icon in a ring of its class, glowing in the class's colour.
                Item {
                    id: badge
                    objectName: "detailRing_" + detail.safety
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 70
                    height: 70
                    readonly property bool glows: detail.safety !== "checkFirst" && !Theme.increasedContrast
                    ReviewGlow {
                        id: ringGlow
                        x: -ringGlow.radius
                        y: -ringGlow.radius
                        width: badge.width + 2 * ringGlow.radius
                        height: badge.height + 2 * ringGlow.radius
                        visible: badge.glows
                        radius: 9
                        samples: 19
                        // A hidden item is still painted: without a colour it blurs nothing.
                        color: badge.glows ? detail.ramp.faded(9, detail.safety === "oneWay" ? 0.5 : 0.45) : "transparent"
                        // The icon's disc glows with the ring; an application's own icon does not.
                        discSide: icon.showsAppIcon ? 0 : icon.side
                        ringSafety: detail.safety
                    }
                    ItemIcon {
                        id: icon
                        anchors.centerIn: parent
                        side: 56
                        symbol: detail.group.symbol || ""
                        ownerName: detail.group.ownerName || ""
                        ownerIcon: detail.group.ownerIcon || ""
                        ecosystem: detail.group.ecosystem || ""
                        toolSymbol: detail.group.toolSymbol || ""
                        toolTint: detail.group.toolTint || ""
                    }
                    // Safe and check first: a stroke inside the circle's bounds, dashed for check
                    // first; one way: a 2.5 pt band in the ember colours, leading to trailing.
                    ReviewRing {
                        anchors.fill: parent
                        safety: detail.safety
                        strokeColor: detail.ramp.step9
                        emberStart: Scheme.palette.warning.step9
                        emberMiddle: Scheme.palette.danger.step9
                        emberEnd: Scheme.palette.danger.step10
                    }
                }
                Text {
                    id: title
                    objectName: "detailTitle"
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
                    Accessible.focusable: true
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: ByteUnitsStore.format(detail.group.bytes || 0)
                    font.pixelSize: 34
                    font.weight: Font.DemiBold
                    color: Scheme.palette.neutral.step12
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 6
                    SafetyMark {
                        safety: detail.safety
                        side: 8
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: detail.group.safetyTitle || ""
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: detail.ramp.step11
                    }
                }
                Column {
                    width: parent.width
                    spacing: 4
                    Repeater {
                        model: notes
                        Text {
                            required property string line
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            text: line
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: Scheme.palette.neutral.step11
                        }
                    }
                }
                Repeater {
                    model: evidence
                    Row {
                        required property string line
                        objectName: "evidence"
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 5
                        Symbol {
                            name: "checkmark.seal"
                            size: 11
                            color: Scheme.palette.neutral.step11
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            width: Math.min(implicitWidth, body.width - 16)
                            text: parent.line
                            textFormat: Text.PlainText
                            wrapMode: Text.WordWrap
                            horizontalAlignment: Text.AlignHCenter
                            font.pixelSize: 11
                            color: Scheme.palette.neutral.step11
                        }
                    }
                }
            }
            ReviewDetailFacts {
                width: parent.width
                info: detail.info
            }
            Loader {
                width: parent.width
                active: !!detail.info.toolLine && itemList.count > 0
                visible: active
                sourceComponent: ReviewToolLine {
                    command: detail.info.toolLine.command
                    ruleID: detail.info.toolLine.ruleID
                    folder: detail.info.toolLine.folder
                    object: detail.info.toolLine.object
                }
            }
        }
    }

    // A list view: a group of thousands of items makes only the rows in sight.
    ListView {
        id: listFlick
        objectName: "detailList"
        anchors.top: flick.bottom
        anchors.topMargin: 18
        anchors.bottom: remove.top
        anchors.bottomMargin: 12
        width: parent.width
        clip: true
        boundsBehavior: contentHeight > height ? Flickable.DragOverBounds : Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
        }
        spacing: 6
        model: itemList.rows
        header: Text {
            textFormat: Text.PlainText
            objectName: "itemCount"
            bottomPadding: 6
            text: ReviewStore.itemsText(itemList.count).toUpperCase()
            font.pixelSize: 11
            font.weight: Font.DemiBold
            font.letterSpacing: 0.6
            color: Scheme.palette.neutral.step11
        }
        delegate: Column {
            id: itemRow
            required property string itemId
            required property string name
            required property string parentPath
            required property real bytes
            required property bool isSelected
            required property bool canBeSelected
            required property real share
            required property string engine
            // Why the item cannot be acted on (a folder its disk cannot move), or empty.
            required property string note
            width: listFlick.width
            Rectangle {
                width: parent.width
                height: 1
                color: Scheme.palette.neutral.step5
            }
            Row {
                objectName: "detailItem"
                readonly property string name: itemRow.name
                width: parent.width
                topPadding: 9
                bottomPadding: 9
                spacing: 10
                opacity: itemRow.isSelected ? 1 : 0.6
                HoverHandler {
                    id: rowHover
                }
                ToolTip.visible: rowHover.hovered
                ToolTip.text: [itemRow.note, itemRow.parentPath].filter(t => t !== "").join("\n")
                ReviewCheckBox {
                    anchors.verticalCenter: parent.verticalCenter
                    enabled: !detail.busy && itemRow.canBeSelected
                    label: qsTr("Select %1").arg(itemRow.name)
                    checkState: itemRow.isSelected ? Qt.Checked : Qt.Unchecked
                    onToggled: selected => detail.store.setSelected(selected, [itemRow.itemId])
                }
                Column {
                    width: parent.width - 16 - 16 - 20
                    spacing: 5
                    Item {
                        width: parent.width
                        height: name.implicitHeight
                        Text {
                            id: name
                            width: Math.min(implicitWidth, parent.width - size.width - 8 - (engineText.visible ? engineText.implicitWidth + 6 : 0))
                            text: itemRow.name
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            font.pixelSize: 12
                            color: Scheme.palette.neutral.step12
                        }
                        // A Docker object's engine, beside its name as on the tray's row.
                        Text {
                            id: engineText
                            objectName: "detailItemEngine"
                            visible: text !== ""
                            anchors.left: name.right
                            anchors.leftMargin: 6
                            anchors.baseline: name.baseline
                            text: itemRow.engine
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            color: Scheme.palette.neutral.step11
                        }
                        Text {
                            id: size
                            textFormat: Text.PlainText
                            anchors.right: parent.right
                            text: ByteUnitsStore.format(itemRow.bytes)
                            font.pixelSize: 12
                            color: Scheme.palette.neutral.step11
                        }
                    }
                    Text {
                        objectName: "detailItemNote"
                        width: parent.width
                        visible: text !== ""
                        text: itemRow.note
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 11
                        color: Scheme.palette.neutral.step11
                    }
                    Rectangle {
                        width: parent.width
                        height: 4
                        radius: 2
                        color: Scheme.palette.neutral.step4
                        Accessible.ignored: true
                        Rectangle {
                            height: 4
                            radius: 2
                            color: detail.ramp.step9
                            width: Math.max(3, parent.width * itemRow.share)
                        }
                    }
                }
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "xmark.circle.fill"
                    size: 14
                    color: Scheme.palette.neutral.step9
                    opacity: detail.busy ? 0.45 : 1
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("Remove %1 from Review").arg(itemRow.name)
                    Accessible.onPressAction: if (!detail.busy)
                        detail.store.remove([itemRow.itemId])
                    HoverHandler {
                        id: removeHover
                    }
                    ToolTip.visible: removeHover.hovered
                    ToolTip.text: qsTr("Remove from Review")
                    TapHandler {
                        enabled: !detail.busy
                        onTapped: detail.store.remove([itemRow.itemId])
                    }
                }
            }
        }
        footer: Item {
            width: listFlick.width
            height: more.visible ? more.height + 6 : 0
            ReviewTextButton {
                id: more
                y: 6
                visible: !detail.showsAll && itemList.count > detail.limit
                kind: "link"
                text: qsTr("Show %1 more").arg(itemList.count - detail.limit)
                onClicked: detail.showsAll = true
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
