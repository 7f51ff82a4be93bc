import QtQuick
import Qt5Compat.GraphicalEffects
import Kelvarin.HUD

// The frosted layer under an island or the rail: a blurred, darkened copy of what lies behind it.
// The copy is taken again only when what lies behind changes (nothing here animates), so an idle
// window stays idle. Idle art swaying behind changes it a little every twelfth of a second, and
// through this blur no single step shows: while it sways the copy is taken again every 2 s,
// with every other copy and in a frame the art draws anyway, and at once when it rests. Left out while transparency is reduced.
Item {
    id: material
    objectName: "ultraThinMaterial"

    // What lies behind; found through the nearest ancestor's `materialBackdrop` unless set.
    // It must not contain this item, or the copy would copy itself.
    property Item behind: null
    property real radius: 0
    readonly property bool copiesBehind: behind !== null && !Theme.reduceTransparency

    visible: !Theme.reduceTransparency

    Component.onCompleted: if (!behind)
        behind = nearestBackdrop()

    function nearestBackdrop() {
        const ancestors = [];
        for (let item = parent; item; item = item.parent) {
            ancestors.push(item);
            if (item.materialBackdrop !== undefined && item.materialBackdrop !== null)
                return ancestors.includes(item.materialBackdrop) ? null : item.materialBackdrop;
        }
        return null;
    }

    // The arguments are what moves this item over the backdrop: its size, the backdrop's size (a
    // resized window lays the toolbar out again) and the places of the holders in their rows.
    function rectBehind(behindWidth, behindHeight, holderX, holderParentX) {
        const corner = material.mapToItem(material.behind, 0, 0);
        return Qt.rect(corner.x, corner.y, material.width, material.height);
    }

    SwayWatch {
        id: sway
        backdrop: material.copiesBehind ? material.behind : null
        onCopyDue: copy.scheduleUpdate()
    }

    ShaderEffectSource {
        id: copy
        objectName: "materialCopy"
        anchors.fill: parent
        visible: false
        live: !sway.swaying
        onLiveChanged: if (live)
            scheduleUpdate()
        sourceItem: material.copiesBehind ? material.behind : null
        sourceRect: material.copiesBehind ? material.rectBehind(material.behind.width, material.behind.height, material.parent ? material.parent.x + material.parent.y : 0, material.parent && material.parent.parent ? material.parent.parent.x : 0) : Qt.rect(0, 0, 0, 0)
    }

    FastBlur {
        id: blur
        anchors.fill: parent
        visible: false
        source: copy
        radius: 32
    }

    Rectangle {
        id: shape
        anchors.fill: parent
        visible: false
        radius: material.radius
    }

    OpacityMask {
        anchors.fill: parent
        visible: material.copiesBehind
        source: blur
        maskSource: shape
    }

    // The dark material's own tint, over the blurred copy.
    Rectangle {
        anchors.fill: parent
        radius: material.radius
        color: Theme.darkPalette.neutral.faded(1, 0.3)
    }
}
