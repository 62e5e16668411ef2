import QtQuick
import Vesk.Theme

// The keyboard-focus outline of its parent, drawn just outside it.
Rectangle {
    property Item target: parent
    property real radius_: target && target.radius !== undefined ? target.radius + 3 : 6
    anchors.fill: parent
    anchors.margins: -3
    radius: radius_
    color: "transparent"
    border.width: 2
    border.color: AppTheme.brand
    visible: target ? target.activeFocus : false
    z: 10
}
