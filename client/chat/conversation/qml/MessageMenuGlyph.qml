import QtQuick
import QtQuick.Shapes
import Vesk.Theme

// The glyphs of the message menu, as outline paths on a 24-unit grid.
Item {
    id: root
    property string icon: ""
    property real size: 22
    property color color: AppColors.textPrimary
    readonly property real unit: size / 24

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: root.color
            strokeWidth: 1.8 * root.unit
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            scale: Qt.size(root.unit, root.unit)
            PathSvg {
                path: ({
                    "copy": "M 8 8 L 20 8 L 20 20 L 8 20 Z M 16 8 L 16 4 L 4 4 L 4 16 L 8 16",
                    "text": "M 5 5 L 19 5 M 12 5 L 12 19 M 9 19 L 15 19",
                    "edit": "M 4 20 L 8 19 L 19 8 L 16 5 L 5 16 Z M 14 7 L 17 10",
                    "translate": "M 3 6 L 13 6 M 8 4 L 8 6 M 11 6 C 10 11 7 14 4 16 M 6 10 C 7 12 9 14 12 15 M 13 20 L 17 10 L 21 20 M 14.5 17 L 19.5 17",
                    "reply": "M 10 6 L 4 12 L 10 18 M 4 12 L 14 12 C 18 12 20 14 20 19",
                    "comments": "M 4 5 L 20 5 L 20 16 L 11 16 L 6 20 L 6 16 L 4 16 Z M 8 9 L 16 9 M 8 12 L 13 12",
                    "forward": "M 14 6 L 20 12 L 14 18 M 20 12 L 10 12 C 6 12 4 14 4 19",
                    "mute": "M 4 9 L 8 9 L 13 5 L 13 19 L 8 15 L 4 15 Z M 16 9 L 21 14 M 21 9 L 16 14",
                    "playlist": "M 4 6 L 16 6 M 4 11 L 16 11 M 4 16 L 11 16 M 15 15 L 15 21 L 20 18 Z",
                    "select": "M 12 3 A 9 9 0 1 1 11.99 3 Z M 8 12 L 11 15 L 16 9",
                    "bookmark": "M 6 3 L 18 3 L 18 21 L 12 16 L 6 21 Z",
                    "clock": "M 12 3 A 9 9 0 1 1 11.99 3 Z M 12 7 L 12 12 L 15 14",
                    "download": "M 12 4 L 12 15 M 7 10 L 12 15 L 17 10 M 5 20 L 19 20",
                    "add": "M 12 5 L 12 19 M 5 12 L 19 12",
                    "sticker": "M 4 4 L 20 4 L 20 13 L 13 20 L 4 20 Z M 13 20 L 13 13 L 20 13",
                    "delete": "M 4 7 L 20 7 M 9 7 L 9 4 L 15 4 L 15 7 M 6 7 L 7 20 L 17 20 L 18 7 M 10 11 L 10 16 M 14 11 L 14 16",
                    "expand": "M 6 10 L 12 16 L 18 10",
                    "smile": "M 12 3 A 9 9 0 1 1 11.99 3 Z M 8 14 C 9 16.5 15 16.5 16 14 M 9 9.5 L 9 10 M 15 9.5 L 15 10",
                    "pack": "M 4 4 L 20 4 L 20 20 L 4 20 Z M 4 12 L 20 12 M 12 4 L 12 20",
                    "back": "M 15 4 L 7 12 L 15 20",
                    "search": "M 10.5 3 A 7.5 7.5 0 1 1 10.49 3 Z M 16 16 L 21 21",
                    "check": "M 5 12 L 10 17 L 19 7",
                    "more": "M 6 12 L 6.1 12 M 12 12 L 12.1 12 M 18 12 L 18.1 12",
                    "up": "M 12 19 L 12 5 M 6 11 L 12 5 L 18 11",
                    "down": "M 12 5 L 12 19 M 6 13 L 12 19 L 18 13"
                })[root.icon] || ""
            }
        }
    }
}
