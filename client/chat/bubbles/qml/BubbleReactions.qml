import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Stickers

// The reaction chips of a message, wrapping.
Flow {
    id: root
    property var bubble
    property bool ownSide: false

    spacing: 6

    Repeater {
        // Rows that change in place: a new count redraws its text, the chip stays.
        model: root.bubble.reactionModel
        delegate: Rectangle {
            id: chip
            objectName: "reactionChip"
            required property string emoji
            required property string customEmojiId
            required property int count
            required property bool chosen
            required property var reaction
            required property int index
            // The chip's BubbleReactionItem, as a Repeater over the list would name it.
            readonly property var modelData: reaction
            readonly property color accent: root.ownSide ? "white" : AppTheme.brand
            readonly property color textColor: chosen ? accent
                : root.ownSide ? Qt.rgba(1, 1, 1, 0.92) : AppColors.textSecondary
            width: content.implicitWidth + 15
            height: content.implicitHeight + 6
            radius: 14
            color: chosen
                ? (root.ownSide ? Qt.rgba(1, 1, 1, 0.22) : Qt.rgba(AppTheme.brand.r, AppTheme.brand.g, AppTheme.brand.b, 0.16))
                : (root.ownSide ? Qt.rgba(1, 1, 1, 0.14) : ThemeController.dark ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(0, 0, 0, 0.06))
            border.width: chosen ? 0.5 : 0
            border.color: Qt.rgba(accent.r, accent.g, accent.b, 0.45)

            Row {
                id: content
                x: 7
                y: 3
                spacing: 4
                CustomEmojiView {
                    objectName: "reactionCustomEmoji"
                    visible: chip.customEmojiId !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    customEmojiKey: chip.customEmojiId
                    size: 15
                    color: chip.textColor
                }
                Text {
                    visible: chip.customEmojiId === ""
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: chip.emoji
                    font.pixelSize: AppTextStyle.live.pixelSize(14)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: chip.count
                    color: chip.textColor
                    font.pixelSize: AppTextStyle.live.pixelSize(12)
                    font.weight: 600
                }
            }
            TapHandler {
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                // Takes the press, so the bubble's own menu does not open under a chip.
                gesturePolicy: TapHandler.ReleaseWithinBounds
                onTapped: (point, button) => button === Qt.RightButton ? root.bubble.holdReaction(chip.index) : root.bubble.tapReaction(chip.index)
                onLongPressed: root.bubble.holdReaction(chip.index)
            }
        }
    }
}
