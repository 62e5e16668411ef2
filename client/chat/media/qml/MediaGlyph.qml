import QtQuick
import QtQuick.Shapes

// A glyph of the media controls on a 24-unit grid: "download", "close", "document",
// "play", "pause", "music".
Item {
    id: root
    property string glyph: "play"
    property real size: 24
    property color color: "white"
    readonly property real unit: size / 24
    readonly property bool solid: glyph === "play" || glyph === "pause" || glyph === "document" || glyph === "music"

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: root.solid ? "transparent" : root.color
            strokeWidth: 2.4 * root.unit
            fillColor: root.solid ? root.color : "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            scale: Qt.size(root.unit, root.unit)
            PathSvg {
                path: ({
                    "download": "M 12 3 L 12 17 M 6 11 L 12 17 L 18 11 M 5 21 L 19 21",
                    "close": "M 6 6 L 18 18 M 18 6 L 6 18",
                    "document": "M 6 2 L 14 2 L 20 8 L 20 22 L 6 22 Z M 14 2 L 14 8 L 20 8",
                    "play": "M 7 4 L 20 12 L 7 20 Z",
                    "pause": "M 6 4 L 10 4 L 10 20 L 6 20 Z M 14 4 L 18 4 L 18 20 L 14 20 Z",
                    "music": "M 9 4 L 20 2 L 20 16 A 3 3 0 1 1 18 13.2 L 18 6 L 11 7.3 L 11 18 A 3 3 0 1 1 9 15.2 Z"
                })[root.glyph] || ""
            }
        }
    }
}
