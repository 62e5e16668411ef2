import QtQuick
import Vesk.Chat.Media

// A slippy map of raster tiles over a map viewport: dragged with the pointer, zoomed by a
// double click and, when wheelZooms is set, by the mouse wheel. What stands on the map
// (pins, buttons) goes inside it.
Rectangle {
    id: root
    required property MapViewport map
    property bool wheelZooms: true
    default property alias content: overlay.data

    color: "#E0E0E0"
    clip: true
    onWidthChanged: root.map.setViewportSize(width, height)
    onHeightChanged: root.map.setViewportSize(width, height)
    Component.onCompleted: root.map.setViewportSize(width, height)

    Repeater {
        model: root.map.tiles
        delegate: Image {
            required property string url
            required property real tileX
            required property real tileY
            x: tileX
            y: tileY
            width: 256
            height: 256
            source: url
            asynchronous: true
            cache: true
            smooth: false
        }
    }

    MouseArea {
        id: drag
        objectName: "mapDragArea"
        anchors.fill: parent
        property point last
        // Wheel steps add up, so a touchpad's small ones zoom once per notch.
        property real wheelAngle: 0
        cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
        onPressed: mouse => last = Qt.point(mouse.x, mouse.y)
        onPositionChanged: mouse => {
            root.map.pan(mouse.x - last.x, mouse.y - last.y)
            last = Qt.point(mouse.x, mouse.y)
        }
        onDoubleClicked: root.map.zoomBy(1)
        onWheel: wheel => {
            if (!root.wheelZooms) {
                wheel.accepted = false
                return
            }
            wheelAngle += wheel.angleDelta.y
            const steps = wheelAngle > 0 ? Math.floor(wheelAngle / 120) : Math.ceil(wheelAngle / 120)
            if (steps !== 0) {
                wheelAngle -= steps * 120
                root.map.zoomBy(steps)
            }
        }
    }
    PinchHandler {
        target: null
        property real startScale: 1
        onActiveChanged: startScale = 1
        onActiveScaleChanged: {
            const steps = Math.round(Math.log(activeScale / startScale) / Math.LN2)
            if (steps !== 0) {
                startScale *= Math.pow(2, steps)
                root.map.zoomBy(steps)
            }
        }
    }

    Item {
        id: overlay
        anchors.fill: parent
    }
}
