import QtQuick
import QtQuick.Templates as T
import Vesk.Theme
import Vesk.Components

// A tap target with a hover fill, the pointing-hand cursor, primary, secondary and long
// presses, and a tooltip after 400 ms when one is given.
Item {
    id: root
    property real radius: 0
    property var hoverColor: null
    property string tooltip: ""
    readonly property bool hovered: hover.hovered
    default property alias content: holder.data
    signal tapped()
    signal secondaryTapped()
    signal longPressed()

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Rectangle {
        objectName: "hoverFill"
        anchors.fill: parent
        radius: root.radius
        color: root.hovered ? (root.hoverColor ? root.hoverColor : AppColors.hover) : "transparent"
        Behavior on color {
            ColorAnimation { duration: 100 }
        }
    }
    Item {
        id: holder
        anchors.fill: parent
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.PointingHandCursor
        onClicked: mouse => mouse.button === Qt.RightButton ? root.secondaryTapped() : root.tapped()
        onPressAndHold: mouse => { if (mouse.button === Qt.LeftButton) root.longPressed() }
    }
    HoverHandler {
        id: hover
    }
    T.ToolTip.visible: root.tooltip.length > 0 && root.hovered
    T.ToolTip.delay: 400
    T.ToolTip.text: root.tooltip
}
