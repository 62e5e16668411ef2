import QtQuick
import Vesk.Components
import QtQuick.Controls

// The scrollbar of vertical lists: a thumb that always shows, can be dragged, and has
// no track. Horizontal lists get none.
ScrollBar {
    policy: ScrollBar.AlwaysOn
    orientation: Qt.Vertical
    interactive: true
    background: null
    contentItem: Rectangle {
        implicitWidth: 6
        radius: 3
        color: Qt.rgba(0.5, 0.5, 0.5, 0.5)
    }
}
