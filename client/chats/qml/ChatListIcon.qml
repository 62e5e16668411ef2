import QtQuick
import QtQuick.Shapes
import Vesk.Theme

// One glyph of the chat list's icon set on a 24-unit grid, stroked, or filled when filled
// is set.
Item {
    id: root
    property string icon: "chat"
    property real size: 24
    property color color: AppColors.textPrimary
    property bool filled: false
    readonly property real unit: size / 24

    implicitWidth: size
    implicitHeight: size

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: root.filled ? "transparent" : root.color
            strokeWidth: root.filled ? 0 : 2 * root.unit
            fillColor: root.filled ? root.color : "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            scale: Qt.size(root.unit, root.unit)
            PathSvg {
                path: ({
                    "chat": "M 4 5 L 20 5 L 20 16 L 11 16 L 6 20 L 6 16 L 4 16 Z",
                    "search": "M 10.5 3 A 7.5 7.5 0 1 1 10.49 3 Z M 16 16 L 21 21",
                    "plus": "M 12 4 L 12 20 M 4 12 L 20 12",
                    "folder": "M 3 6 L 10 6 L 12 8 L 21 8 L 21 19 L 3 19 Z",
                    "allChats": "M 4 4 L 10 4 L 10 10 L 4 10 Z M 14 4 L 20 4 L 20 10 L 14 10 Z M 4 14 L 10 14 L 10 20 L 4 20 Z M 14 14 L 20 14 L 20 20 L 14 20 Z",
                    "shield": "M 12 3 L 20 6 L 20 12 C 20 16.5 16.5 19.5 12 21 C 7.5 19.5 4 16.5 4 12 L 4 6 Z",
                    "check": "M 5 12.5 L 10 17.5 L 19 7",
                    "bookmark": "M 6 3 L 18 3 L 18 21 L 12 16 L 6 21 Z",
                    "pin": "M 6 3 L 18 3 L 18 21 L 12 16 L 6 21 Z",
                    "muted": "M 4 9 L 8 9 L 13 5 L 13 19 L 8 15 L 4 15 Z M 16 9 L 21 15 M 21 9 L 16 15",
                    "lock": "M 6 11 L 18 11 L 18 20 L 6 20 Z M 8.5 11 L 8.5 8 A 3.5 3.5 0 0 1 15.5 8 L 15.5 11",
                    "archive": "M 3 4 L 21 4 L 21 9 L 3 9 Z M 4.5 9 L 19.5 9 L 19.5 20 L 4.5 20 Z M 10 13 L 14 13",
                    "group": "M 9 4 A 3.5 3.5 0 1 1 8.99 4 Z M 2 20 C 2 15 5 13 9 13 C 13 13 16 15 16 20 M 16 4.5 A 3 3 0 1 1 15.99 4.5 M 18 13 C 20.5 13.5 22 15.5 22 19",
                    "channel": "M 3 10 L 3 14 L 7 14 L 17 19 L 17 5 L 7 10 Z M 20 9 L 20 15",
                    "person": "M 12 4 A 4 4 0 1 1 11.99 4 Z M 4 21 C 4 16 7.5 14 12 14 C 16.5 14 20 16 20 21",
                    "document": "M 6 3 L 14 3 L 19 8 L 19 21 L 6 21 Z M 14 3 L 14 8 L 19 8",
                    "music": "M 9 18 A 2.5 2.5 0 1 1 8.99 18 M 9 18 L 9 5 L 19 3 L 19 16 M 19 16 A 2.5 2.5 0 1 1 18.99 16",
                    "mic": "M 9 4 A 3 3 0 0 1 15 4 L 15 11 A 3 3 0 0 1 9 11 Z M 5 11 A 7 7 0 0 0 19 11 M 12 18 L 12 21",
                    "link": "M 10 14 L 14 10 M 8 12 L 5.5 14.5 A 3.5 3.5 0 0 0 10.5 19.5 L 13 17 M 16 12 L 18.5 9.5 A 3.5 3.5 0 0 0 13.5 4.5 L 11 7",
                    "video": "M 3 6 L 15 6 L 15 18 L 3 18 Z M 15 10 L 21 7 L 21 17 L 15 14",
                    "photo": "M 3 5 L 21 5 L 21 19 L 3 19 Z M 3 16 L 9 11 L 14 15 L 17 13 L 21 16 M 16 8.5 A 1.5 1.5 0 1 1 15.99 8.5",
                    "play": "M 8 5 L 19 12 L 8 19 Z",
                    "chevronDown": "M 6 9 L 12 15 L 18 9",
                    "back": "M 15 4 L 7 12 L 15 20",
                    "close": "M 6 6 L 18 18 M 18 6 L 6 18"
                })[root.icon] || ""
            }
        }
    }
}
