import QtQuick
import QtQuick.Shapes

// A glyph of the music player on a 24-unit grid: "loop", "repeatOne" (the loop with a 1),
// "shuffle", "next", "list", "handle", "remove", "clear", "add", "download", "back",
// "search", "folder", "play", "pause", "music", "close", "more", "link", "check".
Item {
    id: root
    property string glyph: "play"
    property real size: 24
    property color color: "white"
    readonly property real unit: size / 24
    readonly property bool solid: glyph === "play" || glyph === "pause" || glyph === "music" || glyph === "next"

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    Shape {
        anchors.fill: parent
        visible: root.glyph !== "shuffle"
        ShapePath {
            strokeColor: root.solid ? "transparent" : root.color
            strokeWidth: 2.2 * root.unit
            fillColor: root.solid ? root.color : "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            scale: Qt.size(root.unit, root.unit)
            PathSvg {
                path: ({
                    "loop": "M 4 11 L 4 9 A 3 3 0 0 1 7 6 L 19 6 M 16 3 L 19 6 L 16 9 M 20 13 L 20 15 A 3 3 0 0 1 17 18 L 5 18 M 8 21 L 5 18 L 8 15",
                    "repeatOne": "M 4 11 L 4 9 A 3 3 0 0 1 7 6 L 19 6 M 16 3 L 19 6 L 16 9 M 20 13 L 20 15 A 3 3 0 0 1 17 18 L 5 18 M 8 21 L 5 18 L 8 15",
                    "next": "M 4 5 L 14 12 L 4 19 Z M 16 5 L 19 5 L 19 19 L 16 19 Z",
                    "list": "M 4 6 L 20 6 M 4 12 L 20 12 M 4 18 L 14 18",
                    "handle": "M 5 8 L 19 8 M 5 12 L 19 12 M 5 16 L 19 16",
                    "remove": "M 6 12 L 18 12 M 12 3 A 9 9 0 1 1 11.99 3",
                    "clear": "M 4 7 L 20 7 M 9 7 L 9 4 L 15 4 L 15 7 M 6 7 L 7 20 L 17 20 L 18 7 M 10 11 L 10 16 M 14 11 L 14 16",
                    "add": "M 12 5 L 12 19 M 5 12 L 19 12",
                    "download": "M 12 3 L 12 16 M 6 10 L 12 16 L 18 10 M 5 21 L 19 21",
                    "back": "M 15 5 L 8 12 L 15 19",
                    "search": "M 10.5 4 A 6.5 6.5 0 1 1 10.49 4 M 15.5 15.5 L 20 20",
                    "folder": "M 3 6 L 9 6 L 11 8 L 21 8 L 21 19 L 3 19 Z",
                    "play": "M 7 4 L 20 12 L 7 20 Z",
                    "pause": "M 6 4 L 10 4 L 10 20 L 6 20 Z M 14 4 L 18 4 L 18 20 L 14 20 Z",
                    "close": "M 6 6 L 18 18 M 18 6 L 6 18",
                    "more": "M 5 11 L 5 13 M 12 11 L 12 13 M 19 11 L 19 13",
                    "link": "M 10 14 L 14 10 M 11 6.5 L 13 4.5 A 3.9 3.9 0 0 1 19.5 11 L 17.5 13 M 13 17.5 L 11 19.5 A 3.9 3.9 0 0 1 4.5 13 L 6.5 11",
                    "check": "M 5 12.5 L 10 17.5 L 19 7",
                    "music": "M 9 4 L 20 2 L 20 16 A 3 3 0 1 1 18 13.2 L 18 6 L 11 7.3 L 11 18 A 3 3 0 1 1 9 15.2 Z"
                })[root.glyph] || ""
            }
        }
    }
    // The digit of repeat-one, shifted right and down on the loop.
    Text {
        visible: root.glyph === "repeatOne"
        x: (root.width - width) / 2 + 0.12 * root.size
        y: (root.height - height) / 2 + 0.06 * root.size
        text: "1"
        textFormat: Text.PlainText
        color: root.color
        font.pixelSize: Math.max(1, 0.44 * root.size)
        font.weight: 800
        lineHeight: 1
    }
    // Shuffle: two crossing curves ending in filled arrowheads.
    Shape {
        anchors.fill: parent
        visible: root.glyph === "shuffle"
        readonly property real w: root.width
        readonly property real h: root.height
        ShapePath {
            strokeColor: root.color
            strokeWidth: Math.min(2.4, Math.max(1.6, 0.1 * root.width))
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            startX: 0.10 * root.width; startY: 0.30 * root.height
            PathCubic { x: 0.68 * root.width; y: 0.70 * root.height
                control1X: 0.34 * root.width; control1Y: 0.30 * root.height
                control2X: 0.42 * root.width; control2Y: 0.70 * root.height }
            PathMove { x: 0.10 * root.width; y: 0.70 * root.height }
            PathCubic { x: 0.68 * root.width; y: 0.30 * root.height
                control1X: 0.34 * root.width; control1Y: 0.70 * root.height
                control2X: 0.42 * root.width; control2Y: 0.30 * root.height }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: root.color
            startX: 0.9 * root.width; startY: 0.7 * root.height
            PathLine { x: 0.68 * root.width; y: 0.56 * root.height }
            PathLine { x: 0.68 * root.width; y: 0.84 * root.height }
            PathLine { x: 0.9 * root.width; y: 0.7 * root.height }
            PathMove { x: 0.9 * root.width; y: 0.3 * root.height }
            PathLine { x: 0.68 * root.width; y: 0.16 * root.height }
            PathLine { x: 0.68 * root.width; y: 0.44 * root.height }
            PathLine { x: 0.9 * root.width; y: 0.3 * root.height }
        }
    }
}
