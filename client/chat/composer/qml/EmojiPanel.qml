import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Composer
import Vesk.Chat.Stickers

// The emoji panel: the catalogue or a custom-emoji set above, the tab strip below.
Item {
    id: root
    required property ComposerViewModel vm
    readonly property EmojiPanelModel panel: vm.emojiPanel
    // Cells keep about one size: a wide window shows more of them in a row, never fewer than 8.
    readonly property int columns: Math.max(8, Math.floor((width - 16) / 48))
    readonly property real cell: Math.floor((width - 16) / columns)
    Binding {
        target: root.panel
        property: "columns"
        value: root.columns
        when: root.opened
    }

    implicitHeight: 286
    height: visible ? implicitHeight : 0
    // The rows are built when the panel first shows, not with every conversation.
    property bool opened: false
    onVisibleChanged: if (visible) opened = true
    Component.onCompleted: if (visible) opened = true

    ListView {
        id: list
        objectName: "emojiPanelList"
        x: 8
        width: root.width - 16
        height: root.height - strip.height
        clip: true
        model: root.opened ? root.panel : null
        reuseItems: true
        ScrollBar.vertical: ScrollBar {}
        delegate: Item {
            id: rowItem
            required property string kind
            required property string title
            required property var emojis
            required property var customEmojiIds
            width: list.width
            height: kind === "title" ? 30 : root.cell

            Text {
                visible: rowItem.kind === "title"
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 4
                x: 4
                textFormat: Text.PlainText
                text: rowItem.title
                font.pixelSize: AppTextStyle.live.pixelSize(13)
                font.weight: Font.DemiBold
                color: AppColors.textSecondary
            }
            Row {
                visible: rowItem.kind !== "title"
                Repeater {
                    model: rowItem.kind === "title" ? [] : rowItem.emojis
                    delegate: AbstractButton {
                        required property string modelData
                        required property int index
                        objectName: "emojiCell"
                        width: root.cell
                        height: root.cell
                        hoverEnabled: true
                        // The keys stay with the composer's field.
                        focusPolicy: Qt.NoFocus
                        background: Rectangle {
                            radius: 8
                            color: parent.hovered ? AppColors.hover : "transparent"
                        }
                        contentItem: Item {
                            // A set's emoji is drawn as itself, the catalogue's as text.
                            CustomEmojiView {
                                objectName: "customEmojiCell"
                                visible: rowItem.kind === "custom"
                                anchors.centerIn: parent
                                size: 34
                                color: AppColors.textPrimary
                                customEmojiKey: rowItem.kind === "custom" ? rowItem.customEmojiIds[parent.parent.index] || "" : ""
                            }
                            Text {
                                visible: rowItem.kind !== "custom"
                                anchors.fill: parent
                                text: parent.parent.modelData
                                textFormat: Text.PlainText
                                font.pixelSize: 28
                                font.family: "Noto Color Emoji"
                                color: AppColors.textPrimary
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                        }
                        onClicked: {
                            if (rowItem.kind === "custom")
                                root.vm.insertCustomEmoji(rowItem.customEmojiIds[index], modelData)
                            else
                                root.vm.insertEmoji(modelData)
                            root.vm.focusFieldKeepingPanel()
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        width: root.width
        height: 0.5
        y: strip.y
        color: AppColors.separator
    }

    ListView {
        id: strip
        objectName: "emojiTabStrip"
        orientation: ListView.Horizontal
        y: root.height - height
        x: 4
        width: root.width - 8
        height: 50
        clip: true
        model: root.opened ? [{ "id": "standard", "glyph": "🙂" }].concat(root.panel.packTabs) : []
        delegate: AbstractButton {
            required property var modelData
            width: 44
            height: 44
            y: 3
            focusPolicy: Qt.NoFocus
            background: Rectangle {
                radius: 10
                color: root.panel.tab === parent.modelData.id ? AppColors.selection : "transparent"
            }
            // A set shows its first emoji, else its cover, else the first letter of its title.
            readonly property bool hasEmoji: (modelData.customEmojiId || "") !== ""
            readonly property bool hasCover: !hasEmoji && (modelData.coverFileId || 0) !== 0
            contentItem: Item {
                CustomEmojiView {
                    objectName: "emojiTabEmoji"
                    visible: parent.parent.hasEmoji
                    anchors.centerIn: parent
                    size: 28
                    color: AppColors.textPrimary
                    customEmojiKey: parent.parent.hasEmoji ? parent.parent.modelData.customEmojiId : ""
                }
                TDImage {
                    objectName: "emojiTabCover"
                    visible: parent.parent.hasCover
                    anchors.centerIn: parent
                    width: 28
                    height: 28
                    cover: true
                    borderRadius: 4
                    fileId: parent.parent.hasCover ? parent.parent.modelData.coverFileId : 0
                }
                Text {
                    visible: !parent.parent.hasEmoji && !parent.parent.hasCover
                    anchors.fill: parent
                    text: parent.parent.modelData.glyph
                    textFormat: Text.PlainText
                    font.pixelSize: 22
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: AppColors.textPrimary
                }
            }
            onClicked: root.panel.tab = modelData.id
        }
    }
}
