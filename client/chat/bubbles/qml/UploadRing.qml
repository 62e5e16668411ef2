import QtQuick
import QtQuick.Shapes
import Vesk.Components

// A circular progress ring; a negative progress spins without a value.
Item {
    id: root
    property real progress: -1
    property color ringColor: "white"
    property color trackColor: Qt.rgba(1, 1, 1, 0.2)
    readonly property bool indeterminate: progress < 0

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: root.trackColor
            strokeWidth: 2.5
            fillColor: "transparent"
            PathAngleArc {
                centerX: root.width / 2
                centerY: root.height / 2
                radiusX: root.width / 2 - 1.25
                radiusY: root.height / 2 - 1.25
                startAngle: 0
                sweepAngle: 360
            }
        }
    }
    Shape {
        id: arc
        anchors.fill: parent
        RotationAnimation on rotation {
            running: root.indeterminate && root.WindowScene.seen
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
        }
        ShapePath {
            strokeColor: root.ringColor
            strokeWidth: 2.5
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: root.width / 2
                centerY: root.height / 2
                radiusX: root.width / 2 - 1.25
                radiusY: root.height / 2 - 1.25
                startAngle: -90
                sweepAngle: root.indeterminate ? 90 : 360 * Math.max(0, Math.min(1, root.progress))
            }
        }
    }
}
