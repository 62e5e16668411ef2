import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Chat.Composer

// The icon row under the input row: voice, photos, camera, stickers, emoji and the
// function panel's plus (a cross while any panel is open).
Row {
    id: root
    required property ComposerAttachments attachments

    height: 40
    // Outline glyphs on a 24-unit grid, so that they take the strip's colours.
    readonly property var paths: ({
        "voice": "M 9 5 A 3 3 0 0 1 15 5 L 15 11 A 3 3 0 0 1 9 11 Z M 5.5 10.5 A 6.5 6.5 0 0 0 18.5 10.5 M 12 17 L 12 21 M 8.5 21 L 15.5 21",
        "photos": "M 3 5 L 21 5 L 21 19 L 3 19 Z M 3 16 L 8.5 11 L 13 15 L 16 12.5 L 21 17 M 16 7.5 A 1.5 1.5 0 1 1 15.99 7.5 Z",
        "camera": "M 3 8 L 7 8 L 9 5 L 15 5 L 17 8 L 21 8 L 21 19 L 3 19 Z M 12 9.5 A 3.75 3.75 0 1 1 11.99 9.5 Z",
        "sticker": "M 4 4 L 20 4 L 20 13 L 13 20 L 4 20 Z M 20 13 L 15 13 A 2 2 0 0 0 13 15 L 13 20",
        "emoji": "M 12 3 A 9 9 0 1 1 11.99 3 Z M 8 14 A 4.5 4.5 0 0 0 16 14 M 9 9.5 L 9 10 M 15 9.5 L 15 10",
        "+": "M 12 5 L 12 19 M 5 12 L 19 12",
        "✕": "M 6.5 6.5 L 17.5 17.5 M 17.5 6.5 L 6.5 17.5"
    })
    Repeater {
        model: root.attachments.icons
        delegate: AbstractButton {
            id: icon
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
                color: icon.modelData.highlighted ? AppColors.selection
                     : icon.hovered ? AppColors.hover : "transparent"
            }
            contentItem: Item {
                PanelGlyph {
                    anchors.centerIn: parent
                    size: 24
                    path: root.paths[icon.modelData.id === "more" ? icon.modelData.glyph : icon.modelData.id] || ""
                    color: icon.modelData.highlighted ? AppTheme.brand : AppColors.textSecondary
                }
            }
            onClicked: root.attachments.pressIcon(modelData.id)
        }
    }
}
