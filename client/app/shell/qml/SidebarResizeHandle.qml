import QtQuick
import Vesk.Theme

// The divider between the sidebar and the detail pane: the whole strip takes horizontal
// drags, with the resize cursor and a small pill in the middle.
Item {
    id: root
    objectName: "sidebarHandle"
    signal dragStarted()
    signal dragged(real dx)
    signal dragEnded()

    implicitWidth: 6

    Rectangle {
        anchors.centerIn: parent
        width: 3
        height: 36
        radius: 24
        color: AppColors.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.06)
    }

    MouseArea {
        id: area
        anchors.fill: parent
        cursorShape: Qt.SplitHCursor
        preventStealing: true
        property real startX: 0
        onPressed: mouse => {
            startX = mapToItem(null, mouse.x, 0).x
            root.dragStarted()
        }
        onPositionChanged: mouse => {
            if (pressed)
                root.dragged(mapToItem(null, mouse.x, 0).x - startX)
        }
        onReleased: root.dragEnded()
        onCanceled: root.dragEnded()
    }
}
