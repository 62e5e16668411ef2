import QtQuick
import QtQuick.Shapes
import Vesk.Theme

// The outline glyphs of the backup, credentials and scanner screens, on a 24-unit grid.
Item {
    id: root
    property string icon: "shield"
    property real size: 22
    property color color: AppColors.textPrimary
    readonly property real unit: size / 24

    implicitWidth: size
    implicitHeight: size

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
                    "shield": "M 12 3 L 19 6 L 19 11 Q 19 17 12 21 Q 5 17 5 11 L 5 6 Z M 9 12 L 11 14 L 15 10",
                    "person": "M 12 4 A 4 4 0 1 1 11.99 4 Z M 4 20 Q 4 14 12 14 Q 20 14 20 20",
                    "restore": "M 5 12 A 7 7 0 1 0 7.05 7.05 M 5 4 L 5 8 L 9 8 M 12 8 L 12 12 L 15 14",
                    "delete": "M 4 7 L 20 7 M 9 7 L 9 4 L 15 4 L 15 7 M 6 7 L 7 20 L 17 20 L 18 7 M 10 11 L 10 16 M 14 11 L 14 16",
                    "clipboard": "M 9 4 L 15 4 L 15 7 L 9 7 Z M 9 5 L 6 5 L 6 21 L 18 21 L 18 5 L 15 5",
                    "copy": "M 8 8 L 20 8 L 20 20 L 8 20 Z M 16 8 L 16 4 L 4 4 L 4 16 L 8 16",
                    "import": "M 12 3 L 12 15 M 7 10 L 12 15 L 17 10 M 4 17 L 4 20 L 20 20 L 20 17",
                    "close": "M 6 6 L 18 18 M 18 6 L 6 18",
                    "chevron": "M 9 5 L 16 12 L 9 19",
                    "cameraSwitch": "M 3 8 L 7 8 L 9 5 L 15 5 L 17 8 L 21 8 L 21 19 L 3 19 Z M 9 13 A 3 3 0 0 1 15 12 M 15 13 A 3 3 0 0 1 9 14",
                    "torch": "M 8 3 L 16 3 L 16 7 L 14 10 L 14 21 L 10 21 L 10 10 L 8 7 Z M 8 7 L 16 7",
                    "image": "M 3 5 L 21 5 L 21 19 L 3 19 Z M 3 16 L 9 11 L 14 15 L 17 12 L 21 16 M 16 8.5 A 1.5 1.5 0 1 1 15.99 8.5 Z"
                })[root.icon] || ""
            }
        }
    }
}
