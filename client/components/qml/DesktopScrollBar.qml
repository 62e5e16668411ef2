import QtQuick
import Vesk.Components
import QtQuick.Templates as T

// The scrollbar of vertical lists: a thumb that always shows, can be dragged, and has
// no track. Horizontal lists get none. Built on the bare template, so screens that use it
// load no control style.
T.ScrollBar {
    policy: T.ScrollBar.AlwaysOn
    orientation: Qt.Vertical
    interactive: true
    visible: policy !== T.ScrollBar.AlwaysOff
    padding: 2
    // The thumb is never shorter than it is wide.
    minimumSize: height > 0 ? width / height : 0
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    contentItem: Rectangle {
        implicitWidth: 6
        implicitHeight: 6
        radius: 3
        color: Qt.rgba(0.5, 0.5, 0.5, 0.5)
    }
}
