import QtQuick
import QtQuick.Shapes
import Vesk.Theme
import Vesk.Components

// The glyphs of the sign-in fields on a 24-unit grid: "lock", "person", "eye", "eyeOff";
// any other name is drawn by the app's icon set.
Item {
    id: root
    property string icon: "lock"
    property real size: 20
    property color color: AppColors.textPrimary
    readonly property real unit: size / 24
    readonly property var paths: ({
        "lock": "M 5 11 L 19 11 L 19 21 L 5 21 Z M 8 11 L 8 7 A 4 4 0 0 1 16 7 L 16 11",
        "person": "M 12 3 A 4 4 0 1 1 11.99 3 Z M 4 21 A 8 7 0 0 1 20 21",
        "eye": "M 2 12 Q 12 3 22 12 Q 12 21 2 12 Z M 12 9 A 3 3 0 1 1 11.99 9 Z",
        "eyeOff": "M 2 12 Q 12 3 22 12 Q 12 21 2 12 Z M 12 9 A 3 3 0 1 1 11.99 9 Z M 4 4 L 20 20"
    })
    readonly property bool own: paths[icon] !== undefined

    implicitWidth: size
    implicitHeight: size

    Shape {
        anchors.fill: parent
        visible: root.own
        ShapePath {
            strokeColor: root.color
            strokeWidth: 2 * root.unit
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            scale: Qt.size(root.unit, root.unit)
            PathSvg {
                path: root.paths[root.icon] || ""
            }
        }
    }

    AppIcon {
        anchors.fill: parent
        visible: !root.own
        icon: root.icon
        size: root.size
        color: root.color
    }
}
