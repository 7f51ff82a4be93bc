import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// Space the scan could not count: 45-degree stripes 6 points apart over neutral step 3, drawn
// inside a rounded rectangle of `radius`.
Canvas {
    id: root

    property real radius: 3
    readonly property color ground: Scheme.palette.neutral.step3
    readonly property color stripe: Scheme.palette.neutral.step8

    Accessible.ignored: true
    onGroundChanged: requestPaint()
    onStripeChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        ctx.beginPath();
        ctx.roundedRect(0, 0, width, height, radius, radius);
        ctx.clip();
        ctx.fillStyle = ground;
        ctx.fillRect(0, 0, width, height);
        ctx.beginPath();
        for (let x = -height; x < width + height; x += 6) {
            ctx.moveTo(x, height);
            ctx.lineTo(x + height, 0);
        }
        ctx.strokeStyle = stripe;
        ctx.lineWidth = 2.5;
        ctx.stroke();
    }
}
