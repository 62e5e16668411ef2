import QtQuick
import QtQuick.Shapes
import Vesk.Components

// A circular ring: an arc of the value (0..1), or a turning quarter while the value is
// below 0 (indeterminate).
Item {
    id: root
    property real value: -1
    property real stroke: 2.4
    property color color: "white"
    property color trackColor: Qt.rgba(1, 1, 1, 0.28)
    readonly property bool indeterminate: value < 0
    readonly property real radius: (Math.min(width, height) - stroke) / 2

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: root.trackColor
            strokeWidth: root.stroke
            fillColor: "transparent"
            PathAngleArc {
                centerX: root.width / 2; centerY: root.height / 2
                radiusX: root.radius; radiusY: root.radius
                startAngle: 0; sweepAngle: 360
            }
        }
        ShapePath {
            strokeColor: root.color
            strokeWidth: root.stroke
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: root.width / 2; centerY: root.height / 2
                radiusX: root.radius; radiusY: root.radius
                startAngle: -90 + (root.indeterminate ? spin.angle : 0)
                sweepAngle: root.indeterminate ? 90 : 360 * Math.max(0, Math.min(1, root.value))
            }
        }
    }
    QtObject {
        id: spin
        property real angle: 0
    }
    NumberAnimation {
        target: spin; property: "angle"
        from: 0; to: 360; duration: 1000
        loops: Animation.Infinite
        running: root.indeterminate && root.WindowScene.seen
    }
}
