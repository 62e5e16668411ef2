import QtQuick
import Vesk.Theme
import Vesk.Components

// The placeholder of a chat row while the first chats load.
Item {
    id: root
    implicitHeight: 64
    height: 64

    Rectangle {
        id: circle
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 48
        height: 48
        radius: 24
        color: AppColors.glass
    }
    Column {
        anchors.left: circle.right
        anchors.leftMargin: 12
        anchors.right: trailing.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        PlaceholderBar {
            barWidth: parent.width * 0.34
            height: 16
        }
        PlaceholderBar {
            barWidth: parent.width * 0.68
            height: 13
        }
    }
    PlaceholderBar {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        barWidth: 44
        height: 12
    }
}
