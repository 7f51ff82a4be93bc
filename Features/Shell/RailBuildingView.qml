import QtQuick
import QtQuick.Window
import Kelvarin.HUD
import Kelvarin.Shell

// A rail item's little isometric building, asleep, woken by hover or lit when selected.
Canvas {
    id: view

    property string target
    property string state: "asleep"
    readonly property var building: ShellTexts.railBuilding(target)
    readonly property var palette: Theme.darkPalette
    // The selected building breathes on the idle art's clock: for 30 s after it is shown or
    // woken (hover, the window coming back), then it rests, so an idle window draws nothing.
    readonly property real pulse: clock.sways ? 0.92 + 0.08 * Math.sin(2 * Math.PI * clock.time / 5) : 1

    width: 44
    height: 51
    onStateChanged: requestPaint()
    onPulseChanged: requestPaint()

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
    function path(ctx, points, closed) {
        ctx.beginPath();
        ctx.moveTo(points[0][0], points[0][1]);
        for (let i = 1; i < points.length; ++i)
            ctx.lineTo(points[i][0], points[i][1]);
        if (closed)
            ctx.closePath();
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

    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        if (!building.faces)
            return;
        const base = palette.signal.step1, edge = palette.signal.step9, high = palette.signal.step12;
        const glows = !Theme.increasedContrast;
        const s = Math.min(width / 48, height / 56);
        ctx.translate((width - 48 * s) / 2, (height - 56 * s) / 2);
        ctx.scale(s, s);
        ctx.translate(0, 8);
        ctx.lineJoin = "round";
        path(ctx, building.plate, true);
        ctx.fillStyle = scaled(base, 0.4);
        ctx.fill();
        ctx.strokeStyle = scaled(edge, 0.35);
        ctx.lineWidth = 1;
        ctx.stroke();
        for (const face of building.faces) {
            const colors = faceColors(face);
            path(ctx, face.points, true);
            ctx.fillStyle = colors.fill;
            ctx.fill();
            if (glows) {
                ctx.lineWidth = 4;
                ctx.strokeStyle = colors.glow;
                ctx.stroke();
            }
            ctx.lineWidth = 1;
            ctx.strokeStyle = colors.outline;
            ctx.stroke();
        }
        ctx.strokeStyle = scaled(edge, state === "asleep" ? 0.45 : 0.85);
        for (const line of building.details) {
            path(ctx, line, false);
            ctx.stroke();
        }
        if (state === "selected") {
            ctx.fillStyle = palette.warning.step11;
            for (const w of building.windows)
                ctx.fillRect(w[0] - 1, w[1] - 1.2, 2, 2.4);
        }
    }
}
