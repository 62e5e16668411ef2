import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Composer

// The icon row under the input row: voice, photos, camera, stickers, emoji and the
// function panel's plus (a cross while any panel is open).
Row {
    id: root
    required property ComposerAttachments attachments

    height: 40
    Repeater {
        model: root.attachments.icons
        delegate: AbstractButton {
            id: entry
            required property var modelData
            objectName: modelData.id === "emoji" ? "composerEmojiToggle"
                      : modelData.id === "sticker" ? "composerStickerToggle"
                      : "composerIcon_" + modelData.id
            width: root.width / 6
            height: root.height
            hoverEnabled: true
            focusPolicy: Qt.NoFocus
            ToolTip.visible: hovered
            ToolTip.delay: 400
            ToolTip.text: modelData.tooltip
            background: Rectangle {
                anchors.centerIn: parent
                width: 36
                height: 36
                radius: 18
                color: entry.modelData.highlighted ? AppColors.selection
                     : entry.hovered ? AppColors.hover : "transparent"
            }
            contentItem: Item {
                AppIcon {
                    anchors.centerIn: parent
                    icon: entry.modelData.icon
                    size: 24
                    color: entry.modelData.highlighted ? AppTheme.brand : AppColors.textSecondary
                }
            }
            onClicked: root.attachments.pressIcon(modelData.id)
        }
    }
}
