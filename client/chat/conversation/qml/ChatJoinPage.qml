import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Chat.Conversation

// What a non-member sees of a chat without visible messages: its picture, title, member
// count and the join button. The screen puts its header above.
Rectangle {
    id: root
    required property ConversationBars bars

    color: AppColors.background

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 0

        PhotoAvatar {
            objectName: "joinAvatar"
            anchors.horizontalCenter: parent.horizontalCenter
            size: 88
            name: root.bars.chat ? root.bars.chat.title : ""
            fileId: root.bars.chat ? root.bars.chat.chatPhotoFileId : 0
            rounded: root.bars.roundedAvatar && !DisplaySettings.circularGroupAvatars
        }
        Item { width: 1; height: 18 }
        Text {
            objectName: "joinTitle"
            width: parent.width
            text: root.bars.chat ? root.bars.chat.title : ""
            font: AppTextStyle.live.titleFont(700)
            color: AppColors.textPrimary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        Item { width: 1; height: 6; visible: memberCount.visible }
        Text {
            id: memberCount
            objectName: "joinMemberCount"
            visible: text.length > 0
            width: parent.width
            text: root.bars.memberCountText
            font: AppTextStyle.live.footnoteFont()
            color: AppColors.textSecondary
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
        }
        Item { width: 1; height: 28 }
        ConversationPillButton {
            objectName: "joinPageButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, Math.max(200, implicitWidth))
            text: L10n.Strings.tg(root.bars.joinPageLabelKey)
            inert: root.bars.joinRequestSent || root.bars.joining
            onClicked: root.bars.join()
        }
    }
}
