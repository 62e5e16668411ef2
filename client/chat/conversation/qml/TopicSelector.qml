import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Stickers
import Vesk.L10n as L10n

// The forum's topics as a sheet from the bottom: "All topics", then one row a topic.
Popup {
    id: root
    objectName: "topicSelector"
    // ForumTopicOption values, in the model's order.
    property var topics: []
    // 0 stands for all topics.
    signal picked(var topicId)

    modal: true
    dim: true
    x: 0
    y: parent ? parent.height - height : 0
    width: parent ? parent.width : 400
    height: Math.min(list.contentHeight + 24, parent ? parent.height * 0.7 : 480)
    padding: 0
    background: Rectangle {
        PopupPressGuard {}
        color: Qt.rgba(AppColors.background.r, AppColors.background.g, AppColors.background.b, 1)
        radius: 16
    }

    ListView {
        id: list
        anchors.fill: parent
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        clip: true
        model: [{topicId: 0, name: L10n.Strings.tr("topicChatAllTopics"), iconCustomEmojiId: "", iconColor: 0}].concat(root.topics)
        delegate: DesktopClickable {
            id: row
            objectName: "topicRow"
            required property var modelData
            required property int index
            width: ListView.view.width
            height: 48
            onTapped: {
                root.close()
                root.picked(row.modelData.topicId)
            }
            Item {
                id: icon
                x: 16
                width: 24
                height: 24
                anchors.verticalCenter: parent.verticalCenter
                CustomEmojiView {
                    anchors.centerIn: parent
                    visible: row.modelData.iconCustomEmojiId !== ""
                    customEmojiKey: row.modelData.iconCustomEmojiId
                    size: 24
                }
                Rectangle {
                    anchors.centerIn: parent
                    visible: row.modelData.iconCustomEmojiId === ""
                    width: 18
                    height: 18
                    radius: row.index === 0 ? 4 : 9
                    color: row.index === 0 ? AppTheme.brand
                         : row.modelData.iconColor !== 0 ? Qt.rgba(((row.modelData.iconColor >> 16) & 255) / 255,
                                                                   ((row.modelData.iconColor >> 8) & 255) / 255,
                                                                   (row.modelData.iconColor & 255) / 255, 1)
                         : AppColors.textSecondary
                }
            }
            Text {
                anchors.left: icon.right
                anchors.leftMargin: 12
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: L10n.Strings.tr(row.modelData.name)
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 15
                color: AppColors.textPrimary
            }
            Rectangle {
                anchors.bottom: parent.bottom
                x: 52
                width: parent.width - x
                height: 0.5
                color: AppColors.separator
                visible: row.index < list.count - 1
            }
        }
    }
}
