import QtQuick
import QtQuick.Shapes
import Vesk.Theme

// The glyph of a main tab on a 24-unit grid: filled in the solid style, stroked otherwise.
Item {
    id: root
    property string icon: "messages"
    property bool solid: false
    property real size: 22
    property color color: AppColors.textPrimary
    readonly property real unit: size / 24

    implicitWidth: size
    implicitHeight: size

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: root.color
            strokeWidth: root.solid ? 0 : 1.8 * root.unit
            fillColor: root.solid ? root.color : "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            scale: Qt.size(root.unit, root.unit)
            PathSvg {
                path: ({
                    "messages": "M 12 3 C 6.5 3 3 6.6 3 10.8 C 3 13.2 4.2 15.3 6.2 16.7 L 5.4 20.5 L 9.4 18.3 C 10.2 18.5 11.1 18.6 12 18.6 C 17.5 18.6 21 15 21 10.8 C 21 6.6 17.5 3 12 3 Z",
                    "channels": "M 4 9.5 L 4 14.5 L 7 14.5 L 14 19 L 14 5 L 7 9.5 Z M 17.5 8.5 C 19 10 19 14 17.5 15.5",
                    "contacts": "M 12 4 A 4 4 0 1 1 11.99 4 Z M 4.5 20 C 4.5 15.8 7.8 13.6 12 13.6 C 16.2 13.6 19.5 15.8 19.5 20 Z",
                    "moments": "M 12 3 A 9 9 0 1 1 11.99 3 Z M 12 7.5 A 4.5 4.5 0 1 1 11.99 7.5 Z"
                })[root.icon] || ""
            }
        }
    }
}
