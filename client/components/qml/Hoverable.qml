import QtQuick
import Vesk.Theme
import Vesk.Components

// A tap target whose fill shows hover (glass at 28 %) and press; leaving clears both.
Item {
    id: root
    property real radius: 0
    readonly property bool hovered: mouse.containsMouse
    readonly property bool pressed: mouse.pressed && mouse.containsMouse
    default property alias content: holder.data
    signal tapped()

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Rectangle {
        objectName: "hoverFill"
        anchors.fill: parent
        radius: root.radius
        color: root.pressed ? AppColors.pressed
                            : root.hovered ? FrostedStyle.opacity(AppColors.glass, 0.28) : "transparent"
        Behavior on color {
            ColorAnimation { duration: 180; easing.type: Easing.OutCubic }
        }
    }
    Item {
        id: holder
        anchors.fill: parent
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
