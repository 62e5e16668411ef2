import QtQuick
import Vesk.Theme
import Vesk.Components

// An outline icon with an optional count; a tap, and a long press or secondary click.
Item {
    id: root
    property string icon: ""
    property string label: ""
    signal tapped()
    signal longPressed()
    implicitWidth: content.implicitWidth + 8
    implicitHeight: 32

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 4
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            icon: root.icon
            size: 20
            color: AppColors.textSecondary
        }
        Text {
            visible: root.label !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            font: AppTextStyle.live.footnoteFont()
            color: AppColors.textSecondary
            textFormat: Text.PlainText
        }
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.PointingHandCursor
        onClicked: mouse => mouse.button === Qt.RightButton ? root.longPressed() : root.tapped()
        onPressAndHold: root.longPressed()
    }
}
