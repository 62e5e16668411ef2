import QtQuick
import Vesk.Components
import QtQuick.Shapes

// The download ring over an image: a dark 58 circle, a 46 ring of width 3, and the
// percentage while the fraction is known; else the ring spins.
Item {
    id: root
    // Fraction between 0 and 1, or -1 for a spinning ring.
    property real fraction: -1
    property string label: ""
    readonly property bool determinate: fraction > 0 && fraction < 1

    Rectangle {
        anchors.centerIn: parent
        width: 58
        height: 58
        radius: 29
        color: Qt.rgba(0, 0, 0, 0.38)
    }
    Shape {
        id: ring
        anchors.centerIn: parent
        width: 46
        height: 46
        RotationAnimation on rotation {
            running: !root.determinate && root.WindowScene.seen
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
        }
        ShapePath {
            strokeColor: Qt.rgba(1, 1, 1, 0.24)
            strokeWidth: 3
            fillColor: "transparent"
            PathAngleArc { centerX: 23; centerY: 23; radiusX: 21.5; radiusY: 21.5; startAngle: 0; sweepAngle: 360 }
        }
        ShapePath {
            strokeColor: "white"
            strokeWidth: 3
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: 23; centerY: 23; radiusX: 21.5; radiusY: 21.5
                startAngle: -90
                sweepAngle: root.determinate ? 360 * root.fraction : 90
            }
        }
    }
    Text {
        objectName: "progressLabel"
        anchors.centerIn: parent
        visible: root.determinate
        textFormat: Text.PlainText
        text: root.label
        color: "white"
        font.pixelSize: 14
        font.weight: 700
    }
}
