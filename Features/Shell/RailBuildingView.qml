import QtQuick
import QtQuick.Window
import Kelvarin.HUD
import Kelvarin.Shell

// A rail item's little isometric building, asleep, woken by hover or lit when selected.
Item {
    id: view

    property string target
    property string state: "asleep"
    readonly property var building: ShellTexts.railBuilding(target)
    readonly property HUDPalette palette: Theme.darkPalette
    // The selected building breathes on the idle art's clock: for 30 s after it is shown or
    // woken (hover, the window coming back), then it rests, so an idle window draws nothing.
    readonly property real pulse: clock.sways ? 0.92 + 0.08 * Math.sin(2 * Math.PI * clock.time / 5) : 1

    width: 44
    height: 51

    SleepingClock {
        id: clock
        objectName: "railClock"
        isLive: view.state === "selected" && view.visible
        windowActive: view.Window.active
    }

    // The pointer moving over the item.
    function wake() {
        clock.wake();
    }

    function mix(p, q, t) {
        return Qt.rgba(p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, 1);
    }
    function scaled(c, k) {
        return Qt.rgba(c.r, c.g, c.b, c.a * k);
    }
    // A face's fill, outline and glow in the current state. The glow takes the outline's colour
    // at its own opacity, not the dimmed outline's.
    function faceColors(face) {
        const base = palette.signal.step1, edge = palette.signal.step9, high = palette.signal.step12;
        const lineColor = state === "selected" || face.isTop ? high : edge;
        if (state === "selected")
            return {
                "fill": face.isTop ? mix(edge, high, 0.35) : mix(base, edge, 0.2 + 0.45 * face.shade),
                "outline": high,
                "glow": scaled(edge, 0.35 * pulse)
            };
        if (state === "hover")
            return {
                "fill": face.isTop ? mix(base, edge, 0.134) : mix(base, edge, 0.064 + 0.025 * face.shade),
                "outline": scaled(lineColor, 0.86),
                "glow": scaled(lineColor, 0.264)
            };
        return {
            "fill": scaled(face.isTop ? mix(base, edge, 0.07) : mix(base, edge, 0.025 * face.shade), 0.85),
            "outline": scaled(lineColor, 0.425),
            "glow": scaled(lineColor, 0.102)
        };
    }

    RailBuildingArt {
        objectName: "railBuildingArt"
        anchors.fill: parent
        target: view.target
        faceColors: view.building.faces ? view.building.faces.map(face => view.faceColors(face)) : []
        plateFill: view.scaled(view.palette.signal.step1, 0.4)
        plateStroke: view.scaled(view.palette.signal.step9, 0.35)
        detailStroke: view.scaled(view.palette.signal.step9, view.state === "asleep" ? 0.45 : 0.85)
        windowFill: view.state === "selected" ? view.palette.warning.step11 : "transparent"
        glows: !Theme.increasedContrast
    }
}
