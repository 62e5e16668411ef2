import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Stickers
import Vesk.Channels.Forum
import Vesk.L10n as L10n

// The two-pane forum page: a rail of the list's chats and the selected forum's topics with
// their last message, date and unread count. The shell opens what it asks for.
Item {
    id: root
    objectName: "forumTopicBrowserView"
    property StackView navigator: null
    property alias chatList: vm.chatList
    property alias selectedChatId: vm.selectedChatId
    readonly property alias model: vm
    signal topicRequested(var chatId, string title, var topicId)
    signal conversationRequested(var chatId, string title)

    ForumTopicBrowserViewModel {
        id: vm
        onTopicRequested: (chatId, title, topicId) => root.topicRequested(chatId, title, topicId)
        onConversationRequested: (chatId, title) => root.conversationRequested(chatId, title)
    }
    Component.onCompleted: vm.start()

    Rectangle {
        anchors.fill: parent
        color: AppColors.background
    }

    NavHeader {
        id: header
        z: 2
        width: parent.width
        title: vm.selectedTitle
        onBack: () => { if (root.navigator) root.navigator.pop() }
    }

    Rectangle {
        id: rail
        objectName: "forumChatRail"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: 72
        color: AppColors.groupedBackground
        Rectangle {
            anchors.right: parent.right
            width: 0.5
            height: parent.height
            color: AppColors.separator
        }
        ListView {
            id: railList
            anchors.fill: parent
            anchors.topMargin: 6
            clip: true
            model: vm.railChats
            spacing: 4
            // The selected chat in view when the page opens and when the window changes size.
            onCountChanged: Qt.callLater(railList.showSelected)
            onHeightChanged: Qt.callLater(railList.showSelected)
            function showSelected() {
                const at = vm.railChats.findIndex(c => c.selected)
                if (at >= 0)
                    railList.positionViewAtIndex(at, ListView.Contain)
            }
            delegate: DesktopClickable {
                id: item
                required property var modelData
                readonly property bool selected: modelData.selected
                objectName: "forumRailChat_" + modelData.chatId
                width: 72
                height: 62
                tooltip: modelData.title
                onTapped: vm.selectChat(modelData.chatId)
                Rectangle {
                    anchors.centerIn: avatar
                    width: 56
                    height: 56
                    radius: 16
                    color: "transparent"
                    border.width: 1
                    border.color: AppTheme.brand
                    opacity: item.selected ? 0.3 : 0
                    Behavior on opacity { NumberAnimation { duration: 180 } }
                }
                Rectangle {
                    x: 0
                    anchors.verticalCenter: parent.verticalCenter
                    width: 3
                    height: item.selected ? 36 : 0
                    radius: 1.5
                    color: AppTheme.brand
                    Behavior on height { NumberAnimation { duration: 180 } }
                }
                Rectangle {
                    anchors.horizontalCenter: avatar.horizontalCenter
                    anchors.top: avatar.bottom
                    anchors.topMargin: 4
                    width: item.selected ? 16 : 0
                    height: 2
                    radius: 1
                    color: AppTheme.brand
                    Behavior on width { NumberAnimation { duration: 180 } }
                }
                PhotoAvatar {
                    id: avatar
                    anchors.centerIn: parent
                    anchors.verticalCenterOffset: -2
                    size: 46
                    rounded: item.modelData.isGroup
                    name: item.modelData.title
                    fileId: item.modelData.photoFileId
                    scale: item.selected ? 1.06 : 1
                    Behavior on scale { NumberAnimation { duration: 180 } }
                }
                UnreadBadge {
                    objectName: "forumRailBadge"
                    anchors.right: avatar.right
                    anchors.rightMargin: -6
                    anchors.bottom: avatar.bottom
                    visible: item.modelData.unreadCount >= 1
                    count: item.modelData.unreadCount
                    muted: item.modelData.isMuted
                }
                RedDot {
                    objectName: "forumRailDot"
                    anchors.right: avatar.right
                    anchors.bottom: avatar.bottom
                    visible: item.modelData.unreadCount < 1 && item.modelData.markedUnread
                    muted: item.modelData.isMuted
                }
            }
        }
    }

    Item {
        id: pane
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.left: rail.right
        anchors.right: parent.right

        ListView {
            id: topics
            objectName: "forumTopicList"
            anchors.fill: parent
            clip: true
            model: vm.topics
            reuseItems: true
            ScrollBar.vertical: DesktopScrollBar {}
            delegate: Column {
                id: cell
                required property var model
                width: topics.width
                DesktopClickable {
                    id: topicRow
                    objectName: "forumTopicRow_" + cell.model.topicId
                    width: cell.width
                    height: 64
                    onTapped: vm.openTopic(cell.model.topicId)
                    Rectangle {
                        id: icon
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        width: 36
                        height: 36
                        radius: 18
                        readonly property color tint: cell.model.iconColor !== "" ? cell.model.iconColor
                                                                                   : AppTheme.avatarColor(cell.model.name)
                        color: Qt.rgba(tint.r, tint.g, tint.b, ThemeController.dark ? 0.32 : 0.16)
                        Loader {
                            anchors.centerIn: parent
                            active: cell.model.emojiId !== ""
                            sourceComponent: CustomEmojiView {
                                customEmojiKey: cell.model.emojiId
                                size: 24
                            }
                        }
                        ForumGlyph {
                            anchors.centerIn: parent
                            visible: cell.model.emojiId === ""
                            glyph: "channels"
                            size: 20
                            color: cell.model.isMuted ? AppColors.textSecondary
                                   : cell.model.iconColor !== "" ? cell.model.iconColor : AppTheme.brand
                        }
                    }
                    Item {
                        anchors.left: icon.right
                        anchors.leftMargin: 12
                        anchors.right: parent.right
                        anchors.rightMargin: 14
                        anchors.top: parent.top
                        anchors.bottom: parent.bottom
                        Text {
                            objectName: "forumTopicName"
                            anchors.left: parent.left
                            anchors.right: meta.left
                            anchors.rightMargin: 8
                            y: 12
                            text: cell.model.name
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: AppTextStyle.live.bodyFont(600)
                            color: AppColors.textPrimary
                            textFormat: Text.PlainText
                        }
                        Row {
                            id: meta
                            anchors.right: parent.right
                            y: 12
                            spacing: 6
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: cell.model.dateLabel
                                font: AppTextStyle.live.footnoteFont()
                                color: AppColors.textSecondary
                                textFormat: Text.PlainText
                            }
                            UnreadBadge {
                                objectName: "forumTopicBadge"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: cell.model.unreadCount > 0
                                count: cell.model.unreadCount
                                muted: cell.model.isMuted
                            }
                        }
                        Text {
                            objectName: "forumTopicSubtitle"
                            anchors.left: parent.left
                            anchors.right: parent.right
                            y: 36
                            text: cell.model.subtitle
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: AppTextStyle.live.footnoteFont()
                            color: AppColors.textSecondary
                            textFormat: Text.PlainText
                        }
                    }
                }
                InsetDivider {
                    width: cell.width
                    indent: 58
                }
            }
        }
        Spinner {
            objectName: "forumTopicSpinner"
            anchors.centerIn: parent
            visible: vm.showsSpinner
        }
        Text {
            objectName: "forumTopicEmpty"
            anchors.centerIn: parent
            visible: vm.showsEmpty
            text: L10n.Strings.tr("chatNoTopics")
            font: AppTextStyle.live.bodyFont()
            color: AppColors.textSecondary
            textFormat: Text.PlainText
        }
    }
}
