import QtQuick
import Vesk.Theme
import Vesk.Components

// A floating bar: corner radius 30, border and shadow, 12 from the sides and 8 from the
// bottom of where it is placed.
Item {
    id: root
    property int blur: GlassBlur.Regular
    property real barHeight: 56
    property real leftMargin: 12
    property real topMargin: 0
    property real rightMargin: 12
    property real bottomMargin: 8
    property Item backdrop: null
    default property alias content: surface.content

    implicitHeight: barHeight + topMargin + bottomMargin
    implicitWidth: surface.implicitWidth + leftMargin + rightMargin

    FrostedSurface {
        id: surface
        x: root.leftMargin
        y: root.topMargin
        width: root.width - root.leftMargin - root.rightMargin
        height: root.barHeight
        blur: root.blur
        radius: 30
        showBorder: true
        showShadow: true
        backdrop: root.backdrop
    }
}
