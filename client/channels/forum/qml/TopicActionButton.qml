import QtQuick
import Vesk.Theme

// A glyph with an optional count; a tap, and a long press or secondary click.
Item {
    id: root
    property string glyph: ""
    property string label: ""
    signal tapped()
    signal longPressed()
    implicitWidth: content.implicitWidth + 8
    implicitHeight: 32

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 4
        Text {
            text: root.glyph
            font.pixelSize: 18
            color: AppColors.textSecondary
            textFormat: Text.PlainText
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
