import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Review

// The Review tray: what the sections proposed, the selection, a group's detail (beside the list in
// a wide window, in its place in a narrow one), the clean controls and, after a run, its report.
// The window places it over its top trailing corner while tray.store.isTrayOpen is true.
Item {
    id: tray

    // The store whose list the tray shows, handed in by the window.
    required property ReviewStore store
    property bool isWide: false
    signal openRecovery

    readonly property bool finished: tray.store.phase === "finished"
    // Asked of the store: the list may hold thousands of groups.
    readonly property string openGroupID: !finished && tray.store.detailGroupID !== "" && tray.store.revision >= 0 && tray.store.hasGroup(tray.store.detailGroupID) ? tray.store.detailGroupID : ""
    readonly property bool inlineDetail: openGroupID !== "" && !isWide
    readonly property bool sideDetail: openGroupID !== "" && isWide
    readonly property real columnWidth: 420
    readonly property real detailWidth: 440
    readonly property bool controlsEnabled: !tray.store.isBusy

    implicitWidth: panel.width
    implicitHeight: 640

    // The window keeps the tray made while it is closed: a hold or a confirmation ends as it closes,
    // and it opens at the top of its list.
    onVisibleChanged: {
        if (visible) {
            list.positionViewAtBeginning();
        } else if (footer.holdControl) {
            footer.holdControl.cancelHold();
            footer.holdControl.dismissConfirmation();
        }
    }

    // A press that moved nothing brings the first row that needs a look into view.
    Connections {
        target: tray.store
        function onPhaseChanged() {
            if (tray.store.phase === "changed")
                Qt.callLater(tray.showFirstStayed);
        }
    }
    function showFirstStayed() {
        const row = tray.store.stayed.entryRow ?? -1;
        if (row >= 0)
            list.positionViewAtIndex(row, ListView.Center);
    }

    // Linux announces no application launch or quit: read the running ones while the tray shows.
    Timer {
        interval: 2000
        repeat: true
        triggeredOnStart: true
        running: tray.visible
        onTriggered: tray.store.refreshRunning()
    }

    KeyClaim {
        layer: KeyClaim.ReviewTray
        priority: 2
        keys: KeyClaim.Escape
        enabled: tray.visible && tray.openGroupID !== "" && !confirm.visible
        onEscapePressed: tray.store.closeDetail()
    }
    KeyClaim {
        layer: KeyClaim.ReviewTray
        priority: 1
        keys: KeyClaim.Return
        enabled: tray.visible && tray.finished && !confirm.visible
        onReturnPressed: tray.store.done()
    }
    KeyClaim {
        layer: KeyClaim.ReviewTray
        keys: KeyClaim.Escape
        enabled: tray.visible && tray.openGroupID === "" && !confirm.visible
        onEscapePressed: tray.store.isTrayOpen = false
    }

    // Glass: without the platform's blur a see-through fill lets the section's text read through
    // the tray, so the fill is opaque and the glass shows in its rim.
    Rectangle {
        id: panel
        objectName: "trayGlass"
        width: tray.columnWidth + (tray.sideDetail ? 1 + tray.detailWidth : 0)
        height: tray.height
        anchors.right: parent.right
        radius: 22
        color: Scheme.palette.neutral.step2
        border.width: 1
        border.color: Scheme.palette.neutral.step6
        clip: true
        Behavior on width  {
            enabled: !Theme.reduceMotion
            NumberAnimation {
                duration: 300
                easing.type: Easing.OutCubic
            }
        }

        // The tray takes every pointer event over its area: what lies under it never reacts to a
        // click, a hover or a wheel that was meant for the tray.
        MouseArea {
            objectName: "trayPointerGuard"
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: wheel => wheel.accepted = true
        }
        // A handler in the tray that only watches a press (a row's TapHandler) leaves it to the
        // handlers of the page beneath, and the MouseArea above never sees it. This one takes the
        // press for the tray whenever nothing in it has, and gives it up to no one beneath.
        TapHandler {
            objectName: "trayPressGuard"
            acceptedButtons: Qt.AllButtons
            gesturePolicy: TapHandler.WithinBounds
            grabPermissions: PointerHandler.TakeOverForbidden
        }

        Item {
            id: column
            width: tray.columnWidth
            height: parent.height

            // Title row: "Review" or the back button, and the close button.
            Item {
                id: titleRow
                visible: !tray.finished
                x: 20
                y: 16
                width: parent.width - 40
                height: 28
                Text {
                    textFormat: Text.PlainText
                    visible: !tray.inlineDetail
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Review")
                    font.pixelSize: 17
                    font.weight: Font.Bold
                    color: Scheme.palette.neutral.step12
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Rectangle {
                    id: back
                    visible: tray.inlineDetail
                    anchors.verticalCenter: parent.verticalCenter
                    width: backRow.implicitWidth + 20
                    height: backRow.implicitHeight + 10
                    radius: height / 2
                    color: Scheme.palette.neutral.step4
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("Review")
                    Accessible.onPressAction: tray.store.closeDetail()
                    Row {
                        id: backRow
                        anchors.centerIn: parent
                        spacing: 4
                        Symbol {
                            name: "chevron.backward"
                            size: 12
                            color: Scheme.palette.neutral.step12
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: qsTr("Review")
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            color: Scheme.palette.neutral.step12
                        }
                    }
                    TapHandler {
                        onTapped: tray.store.closeDetail()
                    }
                }
                ReviewIconButton {
                    objectName: "closeTray"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "xmark"
                    label: qsTr("Close")
                    onClicked: tray.store.isTrayOpen = false
                }
            }

            ReviewTrayHeader {
                id: header
                store: tray.store
                visible: !tray.finished
                x: 20
                anchors.top: titleRow.bottom
                anchors.topMargin: 14
                width: parent.width - 40
            }

            ListView {
                id: list
                objectName: "trayList"
                visible: !tray.finished && !tray.inlineDetail
                x: 14
                width: parent.width - 28
                anchors.top: header.bottom
                anchors.topMargin: 8
                anchors.bottom: footer.top
                anchors.bottomMargin: 12
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                // Drawn for as long as the rows do not all fit, not only while the list moves: a row
                // cut at the list's foot must read as one that scrolls. It stands in the column's
                // margin beside the rows, which keep their width.
                ScrollBar.vertical: ScrollBar {
                    objectName: "trayScrollBar"
                    parent: list.parent
                    x: list.x + list.width + 1
                    y: list.y
                    height: list.height
                    policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                }
                model: tray.store.entryRows
                // The footer changes its height with what it holds (the hold control, a run's
                // progress) and the list's bottom follows it: a list scrolled to its end stays at
                // its end, so no row lies under the footer, nor does a second tick land on it. A
                // list at its top stays there.
                property real shownHeight: 0
                onHeightChanged: {
                    const wasAtEnd = shownHeight > 0 && contentY > originY && contentY + shownHeight >= originY + contentHeight - 1;
                    shownHeight = height;
                    if (wasAtEnd)
                        contentY = Math.max(originY, originY + contentHeight - height);
                }
                delegate: Loader {
                    id: line
                    required property var model
                    width: list.width
                    // A line made between frames has no height until it is made: until then it
                    // counts as a usual row, so the list asks for no more lines than fit.
                    height: item ? (item as Item).implicitHeight : 57
                    sourceComponent: model.kind === "owner" ? ownerLine : model.kind === "safety" ? safetyLine : rowLine
                    // The lines are components of the file, outside the delegate: it hands them its row
                    // as the line is made, so the list measures a full line and makes no more than fit.
                    onLoaded: line.item.source = Qt.binding(() => line.model)
                }
            }

            // In a narrow window the detail takes the list's place between the header and the footer.
            ReviewDetail {
                objectName: "inlineDetail"
                store: tray.store
                visible: tray.inlineDetail
                x: 20
                anchors.top: header.bottom
                anchors.topMargin: 18
                anchors.bottom: footer.top
                anchors.bottomMargin: 18
                width: parent.width - 40
                // Hidden, it keeps its group: closing it makes nothing again.
                Binding on groupID  {
                    when: tray.inlineDetail
                    value: tray.openGroupID
                    restoreMode: Binding.RestoreNone
                }
                showsClose: false
            }

            ReviewTrayFooter {
                id: footer
                objectName: "trayFooter"
                store: tray.store
                visible: !tray.finished
                x: 20
                width: parent.width - 40
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 20
            }

            ReviewResultPanel {
                visible: tray.finished
                x: 20
                y: 0
                width: parent.width - 40
                height: parent.height - 20
                rows: tray.store.resultRows
                summary: tray.store.runSummary
                onOpenRecovery: {
                    tray.store.showResultInRecovery();
                    tray.openRecovery();
                    tray.store.isTrayOpen = false;
                }
                onDone: tray.store.done()
                onReviewAgain: ids => tray.store.reviewAgain(ids)
            }
        }

        Rectangle {
            visible: tray.sideDetail
            x: tray.columnWidth
            y: 22
            width: 1
            height: parent.height - 44
            color: Scheme.palette.neutral.step6
        }
        ReviewDetail {
            store: tray.store
            visible: tray.sideDetail
            x: tray.columnWidth + 1 + 20
            y: 20
            width: tray.detailWidth - 40
            height: parent.height - 40
            Binding on groupID  {
                when: tray.sideDetail
                value: tray.openGroupID
                restoreMode: Binding.RestoreNone
            }
            showsClose: true
            onClose: tray.store.closeDetail()
        }

        // The confirmation the accessibility press of the hold opens.
        Rectangle {
            id: confirm
            readonly property HoldToClean hold: footer.holdControl
            visible: hold !== null && hold.confirming
            anchors.fill: parent
            color: Scheme.palette.neutral.faded(1, 0.85)
            TapHandler {
            }
            KeyClaim {
                layer: KeyClaim.ModalDialog
                keys: KeyClaim.Escape
                enabled: confirm.visible
                onEscapePressed: confirm.hold.dismissConfirmation()
            }
            Column {
                anchors.centerIn: parent
                width: 300
                spacing: 12
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: confirm.hold ? confirm.hold.confirmationTitle : ""
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    color: Scheme.palette.neutral.step12
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: confirm.hold ? confirm.hold.hint : ""
                    font.pixelSize: 12
                    color: Scheme.palette.neutral.step11
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 10
                    ReviewTextButton {
                        objectName: "confirmClean"
                        text: qsTr("Clean")
                        kind: "destructive"
                        onClicked: confirm.hold.confirm()
                    }
                    ReviewTextButton {
                        objectName: "confirmCancel"
                        text: qsTr("Cancel")
                        onClicked: confirm.hold.dismissConfirmation()
                    }
                }
            }
        }
    }

    Component {
        id: ownerLine
        ReviewOwnerHeader {
            // A row being removed loses its entry before its line goes: it keeps the last one.
            property var source: null
            property var kept: null
            readonly property var e: source || kept || ({})
            onSourceChanged: if (source)
                kept = source
            Component.onCompleted: kept = source
            ownerName: (e || {}).ownerName || ""
            ownerIcon: (e || {}).ownerIcon || ""
            bytes: (e || {}).bytes || 0
            selectedBytes: (e || {}).selectedBytes || 0
        }
    }
    Component {
        id: safetyLine
        SafetyLabel {
            // A row being removed loses its entry before its line goes: it keeps the last one.
            property var source: null
            property var kept: null
            readonly property var e: source || kept || ({})
            onSourceChanged: if (source)
                kept = source
            Component.onCompleted: kept = source
            safety: (e || {}).safety || "safe"
            title: (e || {}).safetyTitle || ""
            detail: (e || {}).safetyDetail || ""
            isInsideApp: !!(e || {}).isInsideApp
        }
    }
    Component {
        id: rowLine
        Item {
            id: rowColumn
            // A row being removed loses its entry before its line goes: it keeps the last one.
            property var source: null
            property var kept: null
            onSourceChanged: if (source)
                kept = source
            Component.onCompleted: kept = source
            readonly property var shown: source || kept
            readonly property var group: shown ? shown.group : undefined
            // A row's own columns are laid out a frame later: until then it counts as a usual row,
            // so the list makes only the lines that fit instead of one per point of its height.
            width: list.width
            implicitHeight: 1 + (rowLoader.item && (rowLoader.item as Item).implicitHeight > 20 ? rowLoader.height : 56)
            Rectangle {
                width: list.width
                height: 1
                color: Scheme.palette.neutral.step5
            }
            // The row is made only once there is a group to show.
            Loader {
                id: rowLoader
                y: 1
                width: list.width
                active: !!rowColumn.group
                sourceComponent: ReviewTrayRow {
                    objectName: "trayRow"
                    width: list.width
                    group: rowColumn.group
                    isEnabled: tray.controlsEnabled
                    isOpen: rowColumn.group.id === tray.openGroupID
                    onOpen: tray.store.detailGroupID = isOpen ? "" : group.id
                    onSelectAll: selected => tray.store.selectGroup(group.id, selected)
                    onReviewAgain: tray.store.reviewAgainGroup(group.id)
                    onRemoveRequested: tray.store.removeGroup(group.id)
                }
            }
        }
    }
}
