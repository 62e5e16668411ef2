import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Composer

// The emoji panel: the catalogue or a custom-emoji set above, the tab strip below.
Item {
    id: root
    required property ComposerViewModel vm
    readonly property EmojiPanelModel panel: vm.emojiPanel
    readonly property real cell: Math.floor((width - 16) / 8)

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
                text: rowItem.title
                font.pixelSize: 13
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
                        background: Rectangle {
                            radius: 8
                            color: parent.hovered ? AppColors.hover : "transparent"
                        }
                        contentItem: Text {
                            text: parent.modelData
                            font.pixelSize: rowItem.kind === "custom" ? 30 : 28
                            font.family: "Noto Color Emoji"
                            color: AppColors.textPrimary
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        onClicked: {
                            if (rowItem.kind === "custom")
                                root.vm.insertCustomEmoji(rowItem.customEmojiIds[index], modelData)
                            else
                                root.vm.insertEmoji(modelData)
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
            background: Rectangle {
                radius: 10
                color: root.panel.tab === parent.modelData.id ? AppColors.selection : "transparent"
            }
            contentItem: Text {
                text: parent.modelData.glyph
                font.pixelSize: 22
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: AppColors.textPrimary
            }
            onClicked: root.panel.tab = modelData.id
        }
    }
}
