import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.ToolCards

// One tool in full: header with its icon, name, summary and the reveal button, the shared-space
// note, the notice of folders closed to the scan, the host's projects panel, and its items as
// rows made only as they scroll into view. The card keeps which rows are open; it is made once and
// refilled, and another tool starts with its rows closed and its list at the top.
Rectangle {
    id: card

    required property DeveloperCardPresenter presenter
    // The projects panel the host places between the notes and the items; none hides it.
    property Component projectsPanel: null
    // Whether the tool shown has the panel. Once made, the panel is kept, hidden for a tool without
    // projects: a strip's thousand dots are not made again each time such a tool is chosen.
    property bool showsPanel: projectsPanel !== null
    // The ids of the open rows.
    property var expanded: ({})
    readonly property string shownTool: presenter.ecosystem

    function toggle(itemID) {
        const next = Object.assign({}, card.expanded);
        if (next[itemID])
            delete next[itemID];
        else
            next[itemID] = true;
        card.expanded = next;
    }

    onShownToolChanged: {
        card.expanded = {};
        list.positionViewAtBeginning();
    }
    objectName: "developerToolCard"
    radius: 14
    color: Scheme.palette.neutral.step2

    Column {
        id: top

        anchors {
            left: parent.left
            right: parent.right
            top: parent.top
            leftMargin: 20
            rightMargin: 20
            topMargin: 18
        }
        spacing: 14

        Item {
            width: parent.width
            height: 52

            DeveloperToolIcon {
                id: toolIcon

                anchors.verticalCenter: parent.verticalCenter
                side: 52
                symbol: card.presenter.symbol
                iconSource: card.presenter.iconSource
                tint: card.presenter.tint !== "" ? Scheme.palette[card.presenter.tint] : Scheme.palette.neutral.step9
            }

            Column {
                anchors.left: toolIcon.right
                anchors.leftMargin: 14
                anchors.right: reveal.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                Text {
                    textFormat: Text.PlainText
                    objectName: "toolName"
                    width: parent.width
                    text: card.presenter.name
                    elide: Text.ElideRight
                    color: Scheme.palette.neutral.step12
                    font: HUDType.system(22, Font.Bold)
                }

                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: card.presenter.summary
                    elide: Text.ElideRight
                    color: Scheme.palette.neutral.step11
                    font: HUDType.system(12)
                }
            }

            ShowInFinderButton {
                id: reveal

                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                enabled: card.presenter.canReveal
                onActivated: card.presenter.reveal()
            }
        }

        // The notes are made only for a tool that has them.
        Loader {
            width: parent.width
            active: card.presenter.sharedSpaceNote !== ""
            visible: active
            sourceComponent: DeveloperToolNote {
                text: card.presenter.sharedSpaceNote
            }
        }

        // Why the last "+ Review" added nothing, where it was clicked.
        Loader {
            width: parent.width
            active: card.presenter.refusal !== ""
            visible: active
            sourceComponent: DeveloperToolNote {
                objectName: "refusalNote"
                symbol: "exclamationmark.circle"
                text: card.presenter.refusal
            }
        }

        Loader {
            width: parent.width
            active: card.presenter.hasUnreadable
            visible: active
            sourceComponent: Row {
                objectName: "unreadableNotice"
                spacing: 8

                Symbol {
                    name: "lock.fill"
                    size: 11
                    width: 12
                    height: 12
                    color: Scheme.palette.neutral.step11
                }

                Text {
                    textFormat: Text.PlainText
                    width: parent.width - 20 - (link.visible ? link.width + 8 : 0)
                    text: qsTr("Could not be read: some of this tool's folders are closed to the scan, so sizes may be missing.")
                    wrapMode: Text.Wrap
                    color: Scheme.palette.neutral.step11
                    font: HUDType.system(12)
                }

                FullDiskAccessLink {
                    id: link

                    objectName: "accessLink"
                    visible: card.presenter.needsPermission
                }
            }
        }

        Loader {
            property bool made: false

            width: parent.width
            active: card.projectsPanel !== null && (card.showsPanel || made)
            visible: card.showsPanel && status === Loader.Ready
            sourceComponent: card.projectsPanel
            onLoaded: made = true
        }
    }

    ListView {
        id: list

        objectName: "developerItemList"
        anchors {
            left: parent.left
            right: parent.right
            top: top.bottom
            bottom: parent.bottom
            leftMargin: 20
            rightMargin: 20
            topMargin: 14
            bottomMargin: 18
        }
        clip: true
        model: card.presenter.items
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }

        delegate: Column {
            id: entry

            required property int index
            required property string itemID
            required property string title
            required property string subtitle
            required property string symbol
            required property string iconSource
            required property var status
            required property string sizeText
            required property string sizeToolTip
            required property bool showsSize
            required property bool isLocked
            required property double bytes
            required property double barWidth
            required property var review
            required property string engine
            required property string note
            readonly property bool isOpen: card.expanded[itemID] === true

            // The scroll bar keeps its own lane beside the chevrons.
            width: ListView.view.width - 12

            // A note true of this row and the ones after it only (Docker Desktop's disk image
            // beside another engine's rows).
            Loader {
                width: parent.width
                active: entry.note !== ""
                visible: active
                sourceComponent: Item {
                    width: parent ? parent.width : 0
                    implicitHeight: rowNote.implicitHeight + 20

                    DeveloperToolNote {
                        id: rowNote

                        objectName: "engineNote"
                        y: 10
                        width: parent.width
                        text: entry.note
                    }
                }
            }

            Rectangle {
                objectName: "itemDivider"
                width: parent.width
                height: 1
                color: Scheme.palette.neutral.step4
            }

            DeveloperItemRow {
                width: parent.width
                itemID: entry.itemID
                title: entry.title
                engine: entry.engine
                subtitle: entry.subtitle
                symbol: entry.symbol
                iconSource: entry.iconSource
                status: entry.status
                sizeText: entry.sizeText
                sizeToolTip: entry.sizeToolTip
                showsSize: entry.showsSize
                isLocked: entry.isLocked
                bytes: entry.bytes
                barWidth: entry.barWidth
                review: entry.review
                isExpanded: entry.isOpen
                // Read again for every new tool the card is refilled with (a new inventory among them).
                detail: entry.isOpen ? (card.presenter.ecosystem, card.presenter.detail(entry.index)) : ({})
                onToggled: card.toggle(entry.itemID)
                onAdded: card.presenter.add(entry.index)
            }
        }
    }
}
