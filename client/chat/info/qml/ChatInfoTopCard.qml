import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Info
import Vesk.L10n as L10n

// The chat's avatar, title and subtitle; for groups and channels a tap opens the QR code.
FrostedCard {
    id: root
    objectName: "chatInfoTopCard"
    required property ChatInfoViewModel model
    signal tapped()

    implicitHeight: Math.max(88, texts.implicitHeight + 32)

    Hoverable {
        anchors.fill: parent
        // Groups and channels show their QR code; a private chat or a bot its profile.
        enabled: root.model.isGroupOrChannel || (!root.model.isSecret && !root.model.isSavedMessages)
        onTapped: root.tapped()
    }
    PhotoAvatar {
        id: avatar
        objectName: "chatInfoAvatar"
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        size: 56
        name: root.model.title
        fileId: root.model.photoFileId
        rounded: root.model.isGroupOrChannel && !DisplaySettings.circularGroupAvatars
    }
    Column {
        id: texts
        x: avatar.x + avatar.width + 14
        width: (qr.visible ? qr.x - 8 : root.width - 16) - x
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        Text {
            objectName: "chatInfoTitleText"
            width: parent.width
            text: root.model.title
            font: AppTextStyle.live.bodyLargeFont(600)
            color: AppColors.textPrimary
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
        Text {
            objectName: "chatInfoGroupLine"
            visible: root.model.isGroupOrChannel
            width: parent.width
            text: root.model.groupId !== "" ? L10n.Strings.tr("chatInfoGroupId", {value1: root.model.groupId})
                                            : L10n.Strings.tr("chatInfoGroupChat")
            font: AppTextStyle.live.footnoteFont()
            color: AppColors.textSecondary
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
        Text {
            objectName: "chatInfoUsername"
            visible: root.model.username !== ""
            width: parent.width
            text: "@" + root.model.username
            font: AppTextStyle.live.footnoteFont()
            color: root.model.isGroupOrChannel ? AppTheme.brand : AppColors.textSecondary
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
        Row {
            objectName: "chatInfoLockBadge"
            visible: root.model.isGroupOrChannel && root.model.username === ""
            spacing: 4
            AppIcon {
                icon: "lock"
                size: 13
                color: AppColors.textTertiary
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: L10n.Strings.tr("chatInfoNotSearchable")
                font: AppTextStyle.live.captionFont()
                color: AppColors.textTertiary
                textFormat: Text.PlainText
            }
        }
    }
    Row {
        id: qr
        objectName: "chatInfoQrMark"
        visible: root.model.isGroupOrChannel
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        AppIcon {
            icon: "qr"
            size: 22
            color: AppColors.textSecondary
            anchors.verticalCenter: parent.verticalCenter
        }
        AppIcon {
            icon: "forward"
            size: 17
            color: AppColors.textTertiary
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
