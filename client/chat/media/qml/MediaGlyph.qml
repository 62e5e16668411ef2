import QtQuick
import QtQuick.Shapes

// A glyph of the media controls on a 24-unit grid: "download", "close", "document",
// "play", "pause", "music", and the video player's "speaker", "muted", "modes", "forward",
// "saved", "check".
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
                    "speaker": "M 4 9 L 8 9 L 13 5 L 13 19 L 8 15 L 4 15 Z M 16.5 8.5 A 5 5 0 0 1 16.5 15.5 M 19 6 A 8.5 8.5 0 0 1 19 18",
                    "muted": "M 4 9 L 8 9 L 13 5 L 13 19 L 8 15 L 4 15 Z M 16 9 L 21 14 M 21 9 L 16 14",
                    "modes": "M 3 5 L 21 5 L 21 19 L 3 19 Z M 12 12 L 19 12 L 19 17 L 12 17 Z",
                    "forward": "M 14 5 L 21 12 L 14 19 M 21 12 L 9 12 A 6 6 0 0 0 3 18",
                    "saved": "M 12 3 L 12 15 M 7 10 L 12 15 L 17 10 M 5 20 L 19 20",
                    "check": "M 5 12 L 10 17 L 19 7",
                    "music": "M 9 4 L 20 2 L 20 16 A 3 3 0 1 1 18 13.2 L 18 6 L 11 7.3 L 11 18 A 3 3 0 1 1 9 15.2 Z"
                })[root.glyph] || ""
            }
        }
    }
}
