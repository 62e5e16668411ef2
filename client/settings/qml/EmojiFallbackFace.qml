import QtQuick

// The painted face with tears of joy, shown where no preview picture is at hand.
Canvas {
    width: 26
    height: 26
    onPaint: {
        const ctx = getContext("2d")
        const w = width, h = height
        ctx.reset()
        ctx.fillStyle = "#FFD447"
        ctx.beginPath()
        ctx.arc(w / 2, h / 2, 0.43 * Math.min(w, h), 0, 2 * Math.PI)
        ctx.fill()
        ctx.strokeStyle = "#5A3210"
        ctx.lineWidth = 0.08 * w
        ctx.lineCap = "round"
        const arc = (cx, cy, bw, bh, start, sweep) => {
            ctx.save()
            ctx.translate(cx, cy)
            ctx.scale(bw / 2, bh / 2)
            ctx.beginPath()
            ctx.arc(0, 0, 1, start, start + sweep)
            ctx.restore()
            ctx.stroke()
        }
        arc(0.34 * w, 0.39 * h, 0.28 * w, 0.18 * h, 0.15, 2.6)
        arc(0.66 * w, 0.39 * h, 0.28 * w, 0.18 * h, 0.4, 2.6)
        arc(0.5 * w, 0.55 * h, 0.48 * w, 0.34 * h, 0.1, 2.95)
        ctx.fillStyle = "#37A8FF"
        for (const cx of [0.18 * w, 0.82 * w]) {
            ctx.save()
            ctx.translate(cx, 0.58 * h)
            ctx.scale(0.09 * w, 0.14 * h)
            ctx.beginPath()
            ctx.arc(0, 0, 1, 0, 2 * Math.PI)
            ctx.restore()
            ctx.fill()
        }
    }
}
