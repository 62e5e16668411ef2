import QtQuick
import QtQuick.Shapes
import Vesk.Theme
import Vesk.Components

// One glyph of the app's outline icon set, drawn as vector paths on a 24-unit grid:
// "back", "forward", "search", "info", "chat", "close".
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
                    "close": "M 6 6 L 18 18 M 18 6 L 6 18"
                })[root.icon] || ""
            }
        }
    }
}
