import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Bubbles

// One transcript entry: the unread divider, the date separator, then the message bubble or
// the album. Taps go up as signals with the message id.
Column {
    id: root
    required property string key
    required property var bubble
    required property var albumBubbles
    required property bool isAlbum
    required property bool unreadDivider
    required property bool dateSeparator
    required property int date
    required property var firstMessageId
    required property var lastMessageId
    required property int index
    // The row's album mosaic for a width; set by the list.
    property var albumLayout: null
    property bool actionsEnabled: true
    signal showActions(var messageId, var anchor, string source)
    signal reply(var messageId)
    signal repeat(var messageId)
    signal openSenderProfile(var messageId)
    signal mentionSender(var messageId)
    signal openImage(var messageId)
    signal playVideo(var messageId)
    signal openSticker(var messageId)
    signal cancelUpload(var messageId)
    signal jumpToMessage(var messageId)
    signal pressButton(var messageId, int row, int column)
    signal openComments(var messageId)
    signal toggleChecklistTask(var messageId, var taskId, bool done)
    signal callBack(bool isVideo)
    signal openLocation(var messageId)
    signal openLink(string link)

    objectName: "transcriptRow"

    Loader {
        active: root.unreadDivider
        width: root.width
        visible: active
        sourceComponent: UnreadDivider {}
    }
    Loader {
        active: root.dateSeparator
        width: root.width
        visible: active
        sourceComponent: TimeSeparator { date: root.date }
    }
    Loader {
        id: content
        width: root.width
        sourceComponent: root.isAlbum ? album : single
    }
    Component {
        id: single
        MessageBubble {
            objectName: "transcriptBubble"
            bubble: root.bubble
            width: root.width
            actionsEnabled: root.actionsEnabled
            onShowActions: (anchor, source) => root.showActions(root.firstMessageId, anchor, source)
            onReply: root.reply(root.firstMessageId)
            onRepeat: root.repeat(root.firstMessageId)
            onOpenSenderProfile: root.openSenderProfile(root.firstMessageId)
            onMentionSender: root.mentionSender(root.firstMessageId)
            onOpenImage: root.openImage(root.firstMessageId)
            onPlayVideo: root.playVideo(root.firstMessageId)
            onOpenSticker: root.openSticker(root.firstMessageId)
            onCancelUpload: root.cancelUpload(root.firstMessageId)
            onJumpToMessage: id => root.jumpToMessage(id)
            onPressButton: (row, column) => root.pressButton(root.firstMessageId, row, column)
            onOpenComments: root.openComments(root.firstMessageId)
            onToggleChecklistTask: (taskId, done) => root.toggleChecklistTask(root.firstMessageId, taskId, done)
            onCallBack: isVideo => root.callBack(isVideo)
            onOpenLocation: root.openLocation(root.firstMessageId)
            onOpenLink: link => root.openLink(link)
        }
    }
    Component {
        id: album
        AlbumMosaic {
            objectName: "transcriptAlbum"
            width: root.width
            bubbles: root.albumBubbles
            layout: root.albumLayout
            onOpenImage: index => root.openImage(Number(root.albumBubbles[index].messageId))
        }
    }
}
