import QtQuick
import QtQuick.Shapes
import Vesk.Theme
import Vesk.Components

// One glyph of the app's outline icon set, drawn as vector paths on a 24-unit grid:
// "back", "forward", "search", "info", "chat", "close", and the message glyphs "eye",
// "pencil", "clock", "check", "alert", "reply", "more", and the bubble glyphs "jump",
// "share", "play", "comment", "file", "pin", "phone", "video", "boxChecked", "box".
Item {
    id: root
    property string icon: "info"
    property real size: 24
    property color color: AppColors.textPrimary
    readonly property real unit: size / 24

    implicitWidth: size
    implicitHeight: size

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: root.color
            strokeWidth: 2 * root.unit
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            scale: Qt.size(root.unit, root.unit)
            PathSvg {
                path: ({
                    "back": "M 15 4 L 7 12 L 15 20",
                    "forward": "M 9 4 L 17 12 L 9 20",
                    "search": "M 10.5 3 A 7.5 7.5 0 1 1 10.49 3 Z M 16 16 L 21 21",
                    "info": "M 12 2 A 10 10 0 1 1 11.99 2 Z M 12 11 L 12 17 M 12 7 L 12 7.5",
                    "chat": "M 4 5 L 20 5 L 20 16 L 11 16 L 6 20 L 6 16 L 4 16 Z",
                    "close": "M 6 6 L 18 18 M 18 6 L 6 18",
                    "eye": "M 2 12 Q 12 3 22 12 Q 12 21 2 12 Z M 12 9 A 3 3 0 1 1 11.99 9 Z",
                    "pencil": "M 4 20 L 5 15 L 16 4 L 20 8 L 9 19 Z M 14 6 L 18 10",
                    "clock": "M 12 3 A 9 9 0 1 1 11.99 3 Z M 12 7 L 12 12 L 15.5 14",
                    "check": "M 4.5 12.5 L 9.5 17.5 L 19.5 6.5",
                    "alert": "M 12 2.5 A 9.5 9.5 0 1 1 11.99 2.5 Z M 12 7 L 12 13 M 12 16.5 L 12 17",
                    "reply": "M 10 5 L 4 11 L 10 17 M 4 11 L 14 11 A 6 6 0 0 1 20 17 L 20 19",
                    "more": "M 5 10.5 A 1.5 1.5 0 1 1 4.99 10.5 Z M 12 10.5 A 1.5 1.5 0 1 1 11.99 10.5 Z M 19 10.5 A 1.5 1.5 0 1 1 18.99 10.5 Z",
                    "jump": "M 12 19 L 12 5 M 6 11 L 12 5 L 18 11",
                    "share": "M 14 5 L 20 11 L 14 17 M 20 11 L 10 11 A 6 6 0 0 0 4 17 L 4 19",
                    "play": "M 8 5 L 19 12 L 8 19 Z",
                    "comment": "M 12 4 A 8 7.5 0 1 1 7.5 17.6 L 4 19.5 L 5 15.5 A 8 7.5 0 0 1 12 4 Z",
                    "file": "M 6 3 L 14 3 L 19 8 L 19 21 L 6 21 Z M 14 3 L 14 8 L 19 8",
                    "pin": "M 12 21.5 C 12 21.5 5 14.5 5 9.5 A 7 7 0 0 1 19 9.5 C 19 14.5 12 21.5 12 21.5 Z M 12 7 A 2.5 2.5 0 1 1 11.99 7 Z",
                    "phone": "M 5 3.5 L 9 3.5 L 10.5 8 L 8 9.5 A 11 11 0 0 0 14.5 16 L 16 13.5 L 20.5 15 L 20.5 19 A 2 2 0 0 1 18.5 21 A 16 16 0 0 1 3 5.5 A 2 2 0 0 1 5 3.5 Z",
                    "video": "M 3 6.5 L 15 6.5 L 15 17.5 L 3 17.5 Z M 15 10.5 L 21 7 L 21 17 L 15 13.5",
                    "boxChecked": "M 6 3 L 18 3 A 3 3 0 0 1 21 6 L 21 18 A 3 3 0 0 1 18 21 L 6 21 A 3 3 0 0 1 3 18 L 3 6 A 3 3 0 0 1 6 3 Z M 7.5 12 L 10.5 15 L 16.5 9",
                    "box": "M 6 3 L 18 3 A 3 3 0 0 1 21 6 L 21 18 A 3 3 0 0 1 18 21 L 6 21 A 3 3 0 0 1 3 18 L 3 6 A 3 3 0 0 1 6 3 Z"
                })[root.icon] || ""
            }
        }
    }
}
