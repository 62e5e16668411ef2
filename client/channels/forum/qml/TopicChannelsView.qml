import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Channels.Forum
import Vesk.L10n as L10n

// The Channels screen: recent root posts of every forum the user belongs to, newest first,
// with the filter to unmuted forums. A row asks the shell for its forum at that topic.
Item {
    id: root
    objectName: "topicChannelsView"
    property StackView navigator: null
    readonly property alias model: vm
    // (chat id, title, thread id, identity key)
    signal openTopic(var chatId, string title, var threadId, string identity)

    TopicChannelsViewModel {
        id: vm
        onOpenTopicRequested: (chatId, title, threadId, identity) => root.openTopic(chatId, title, threadId, identity)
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
        title: L10n.Strings.tr("tabChannels")
        navigator: root.navigator
        autoBack: true
        trailing: DesktopClickable {
            objectName: "topicFeedFilter"
            width: 32
            height: 32
            radius: 16
            onTapped: vm.toggleNonMutedOnly()
            ForumGlyph {
                anchors.centerIn: parent
                glyph: "bell"
                size: 22
                filled: vm.nonMutedOnly
                color: vm.nonMutedOnly ? AppTheme.brand : AppColors.textPrimary
            }
        }
    }

    ListView {
        id: list
        objectName: "topicFeedList"
        anchors.fill: parent
        anchors.topMargin: header.height
        clip: true
        model: vm.posts
        reuseItems: true
        cacheBuffer: 600
        ScrollBar.vertical: DesktopScrollBar {}
        // The last post scrolls clear of the floating tab bar.
        footer: Item {
            width: list.width
            height: 72
        }
        delegate: Column {
            id: cell
            required property int index
            required property var model
            width: list.width
            TopicFeedPostRow {
                width: cell.width
                index: cell.index
                chatId: cell.model.chatId
                messageId: cell.model.messageId
                chatTitle: cell.model.chatTitle
                topicName: cell.model.topicName
                chatPhotoFileId: cell.model.chatPhotoFileId
                text: cell.model.text
                hasImage: cell.model.hasImage
                imageFileId: cell.model.imageFileId
                imageThumbnailId: cell.model.imageThumbnailId
                imageMiniThumb: cell.model.imageMiniThumb
                imageRatio: cell.model.imageRatio
                hasDocument: cell.model.hasDocument
                fileName: cell.model.fileName
                buttonTexts: cell.model.buttonTexts
                hasContent: cell.model.hasContent
                dateLabel: cell.model.dateLabel
                reactionLabel: cell.model.reactionLabel
                commentLabel: cell.model.commentLabel
                onOpened: i => vm.openPost(i)
            }
            InsetDivider {
                width: cell.width
                indent: 0
            }
        }
    }

    Spinner {
        objectName: "topicFeedSpinner"
        anchors.centerIn: list
        width: 28
        height: 28
        visible: vm.showsSpinner
    }
    EmptyState {
        objectName: "topicFeedEmpty"
        anchors.centerIn: list
        width: Math.min(list.width, 420)
        visible: vm.showsEmpty
        message: "channelsNoTopicChannels"
    }
}
