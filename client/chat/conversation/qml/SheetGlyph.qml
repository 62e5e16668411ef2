import QtQuick
import QtQuick.Shapes
import Vesk.Theme

// The outline marks of the message sheets and the search bar, on a 24-unit grid.
Item {
    id: root
    property string icon: "search"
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
                    "search": "M 10.5 4 C 14.1 4 17 6.9 17 10.5 C 17 14.1 14.1 17 10.5 17 C 6.9 17 4 14.1 4 10.5 C 4 6.9 6.9 4 10.5 4 Z M 15.5 15.5 L 20 20",
                    "close": "M 7 7 L 17 17 M 17 7 L 7 17",
                    "back": "M 15 5 L 8 12 L 15 19",
                    "up": "M 6 15 L 12 9 L 18 15",
                    "down": "M 6 9 L 12 15 L 18 9",
                    "send": "M 4 12 L 20 4 L 14 20 L 11 13 Z M 11 13 L 20 4",
                    "replies": "M 4 5 L 20 5 L 20 16 L 11 16 L 6 20 L 6 16 L 4 16 Z",
                    "pin": "M 9 3 L 15 3 L 14 9 L 17 12 L 17 14 L 7 14 L 7 12 L 10 9 Z M 12 14 L 12 21",
                    "refresh": "M 19 12 C 19 15.9 15.9 19 12 19 C 8.1 19 5 15.9 5 12 C 5 8.1 8.1 5 12 5 C 14.2 5 16.1 6 17.4 7.6 M 18 3 L 18 8 L 13 8",
                    "list": "M 5 7 L 19 7 M 5 12 L 19 12 M 5 17 L 19 17",
                    "clock": "M 12 4 C 16.4 4 20 7.6 20 12 C 20 16.4 16.4 20 12 20 C 7.6 20 4 16.4 4 12 C 4 7.6 7.6 4 12 4 Z M 12 8 L 12 12 L 15 14"
                })[root.icon] || ""
            }
        }
    }
}
