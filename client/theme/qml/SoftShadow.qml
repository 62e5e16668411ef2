import QtQuick

// A soft shadow under a rounded shape: layered translucent outlines that approximate a
// Gaussian blur of the given radius, offset like the shape's shadow.
Item {
    id: root
    property color color: "black"
    property real radius: 0
    property real blur: 24
    property real offsetX: 0
    property real offsetY: 8

    Repeater {
        model: 6
        Rectangle {
            readonly property real spread: root.blur * (index + 1) / 12
            x: root.offsetX - spread
            y: root.offsetY - spread
            width: root.width + 2 * spread
            height: root.height + 2 * spread
            radius: root.radius + spread
            color: Qt.rgba(root.color.r, root.color.g, root.color.b, root.color.a / 6 * (1 - index / 6))
        }
    }
}
