import QtQuick
import QtQuick.Shapes
import Vesk.Theme

// The small outline marks of the conversation's bars, on a 24-unit grid.
Item {
    id: root
    property string icon: "pin"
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
                    "pin": "M 9 3 L 15 3 L 14 9 L 17 12 L 17 14 L 7 14 L 7 12 L 10 9 Z M 12 14 L 12 21",
                    "close": "M 7 7 L 17 17 M 17 7 L 7 17",
                    "chevronUp": "M 6 15 L 12 9 L 18 15",
                    "chevronDown": "M 6 9 L 12 15 L 18 9",
                    "arrowUp": "M 12 19 L 12 5 M 6 11 L 12 5 L 18 11",
                    "arrowDown": "M 12 5 L 12 19 M 6 13 L 12 19 L 18 13",
                    "bell": "M 6 17 L 6 11 C 6 7.5 8.5 5 12 5 C 15.5 5 18 7.5 18 11 L 18 17 Z M 4 17 L 20 17 M 10 20 L 14 20",
                    "bellOff": "M 6 17 L 6 11 C 6 7.5 8.5 5 12 5 C 15.5 5 18 7.5 18 11 L 18 17 Z M 4 17 L 20 17 M 10 20 L 14 20 M 4 4 L 20 20",
                    "shield": "M 12 3 L 19 6 L 19 11 C 19 15.5 16 19 12 21 C 8 19 5 15.5 5 11 L 5 6 Z M 12 8 L 12 13 M 12 16 L 12 16.5"
                })[root.icon] || ""
            }
        }
    }
}
