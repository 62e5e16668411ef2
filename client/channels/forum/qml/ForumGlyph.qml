import QtQuick
import QtQuick.Shapes
import Vesk.Theme

// An outline glyph of the forum screens on a 24-unit grid: "bell" (notifications) and
// "channels"; filled draws its inside in the same colour.
Item {
    id: root
    property string glyph: "channels"
    property real size: 20
    property color color: AppColors.textPrimary
    property bool filled: false

    implicitWidth: size
    implicitHeight: size

    Shape {
        anchors.fill: parent
        scale: root.size / 24
        transformOrigin: Item.TopLeft
        ShapePath {
            strokeColor: root.color
            strokeWidth: 1.8
            fillColor: root.filled ? root.color : "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg {
                path: root.glyph === "bell"
                      ? "M 12 3.5 C 8.8 3.5 6.8 5.9 6.8 9 L 6.8 13.2 L 4.8 16.5 L 19.2 16.5 L 17.2 13.2 L 17.2 9 C 17.2 5.9 15.2 3.5 12 3.5 Z M 10 19 C 10.6 20.6 13.4 20.6 14 19"
                      : "M 4 9.5 L 4 14.5 L 7 14.5 L 14 19 L 14 5 L 7 9.5 Z M 17.5 8.5 C 19 10 19 14 17.5 15.5"
            }
        }
    }
}
