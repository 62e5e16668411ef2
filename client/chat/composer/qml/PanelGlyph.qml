import QtQuick
import QtQuick.Shapes

// A glyph of the composer's panels drawn from an SVG path on a 24-unit grid: outlined, or
// filled when filled is set.
Item {
    id: root
    property string path: ""
    property real size: 24
    property color color: "white"
    property bool filled: false
    readonly property real unit: size / 24

    implicitWidth: size
    implicitHeight: size

    Shape {
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: root.filled ? "transparent" : root.color
            strokeWidth: root.filled ? 0 : 2 * root.unit
            fillColor: root.filled ? root.color : "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            scale: Qt.size(root.unit, root.unit)
            PathSvg { path: root.path }
        }
    }
}
