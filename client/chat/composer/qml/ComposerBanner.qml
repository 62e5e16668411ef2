import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.L10n as L10n

// The reply or edit banner above the input row: one line and a close button.
Item {
    id: root
    property bool editing: false
    property string text: ""
    signal closed()

    implicitHeight: 46
    height: visible ? implicitHeight : 0

    Rectangle {
        x: 12
        y: 8
        width: root.width - 24
        height: 38
        radius: 15
        color: AppColors.fill

        Text {
            id: pencil
            visible: root.editing
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "✎"
            font.pixelSize: AppTextStyle.live.pixelSize(16)
            color: AppTheme.brand
        }
        Text {
            objectName: "composerBannerText"
            anchors.left: root.editing ? pencil.right : parent.left
            anchors.leftMargin: root.editing ? 6 : 12
            anchors.right: close.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: root.text
            font.pixelSize: AppTextStyle.live.pixelSize(13)
            color: AppColors.textSecondary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        AbstractButton {
            id: close
            objectName: "composerBannerClose"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 26
            height: 26
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.text: root.editing ? L10n.Strings.tr("chatEditMessageTitle") : "取消回复"
            contentItem: Text {
                text: "✕"
                font.pixelSize: AppTextStyle.live.pixelSize(14)
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: AppColors.textSecondary
            }
            onClicked: root.closed()
        }
    }
}
