import QtQuick
import Vesk.Theme
import Vesk.Components

// A service message of a conversation on a faint pill, at most 300 wide.
Item {
    id: root
    property string text: ""
    width: parent ? parent.width : 320
    implicitHeight: pill.height + 12
    height: implicitHeight
    Rectangle {
        id: pill
        anchors.centerIn: parent
        width: Math.min(label.implicitWidth + 24, 300, root.width)
        height: label.implicitHeight + 10
        radius: 6
        color: FrostedStyle.opacity(AppColors.textPrimary, 0.08)
        Text {
            id: label
            objectName: "bannerText"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, pill.width - 24)
            text: root.text
            font: AppTextStyle.live.captionFont()
            color: AppColors.textSecondary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }
}
