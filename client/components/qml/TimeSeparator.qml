import QtQuick
import Vesk.Theme
import Vesk.Components

// A date separator of a conversation.
Item {
    id: root
    property int date: 0
    width: parent ? parent.width : label.implicitWidth
    implicitHeight: label.implicitHeight + 12
    height: implicitHeight
    Text {
        id: label
        objectName: "separatorLabel"
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: DateText.separatorLabel(root.date)
        font: AppTextStyle.live.captionFont()
        color: AppColors.textSecondary
    }
}
