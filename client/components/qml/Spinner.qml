import QtQuick
import Vesk.Theme
import Vesk.Components

// A turning arc in one colour, for busy states on any fill (white on brand buttons).
Item {
    id: root
    property color color: AppTheme.brand
    property bool running: visible
    implicitWidth: 22
    implicitHeight: 22

    Canvas {
        id: canvas
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const line = Math.max(2, width / 10)
            ctx.lineWidth = line
            ctx.lineCap = "round"
            ctx.strokeStyle = root.color
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, width / 2 - line, 0, Math.PI * 1.5)
            ctx.stroke()
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: root.running && root.WindowScene.seen
        }
    }
    onColorChanged: canvas.requestPaint()
}
