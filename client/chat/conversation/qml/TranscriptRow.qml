import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Bubbles
import Vesk.Chat.Conversation

// One transcript entry: the unread divider, the date separator, then the message bubble or
// the album. Taps go up as signals with the message id. While messages are selected a
// circle shows at the left and a click anywhere on the row toggles its messages.
Item {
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
    // The row's album mosaic for a width; set by the list.
    property var albumLayout: null
    property bool actionsEnabled: true
    property SelectionModel selection: null
    // The ids a selection toggle covers: the album's messages, or the one message.
    readonly property var messageIds: isAlbum && shownAlbum ? shownAlbum.map(b => Number(b.messageId)) : [Number(firstMessageId)]
    readonly property bool selectable: selection !== null && selection.active
                                       && (isAlbum || (shownBubble !== null && !shownBubble.isService))
    // Read count so that the binding follows every change of the selection.
    readonly property bool selected: selectable && selection.count >= 0 && selection.allSelected(messageIds)
    readonly property real selectionInset: selectable ? 48 : 0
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
    signal openLink(string link, string label)
    signal openMentionedProfile(var userId, string name)
    signal sendCommand(string command)
    // Taken from the list's pool for another entry, and bound to it.
    signal reused()

    objectName: "transcriptRow"
    implicitHeight: column.implicitHeight
    height: implicitHeight

    // What the bubble shows: a removed row's data turns null before its delegate goes, and
    // the bubble keeps what it showed instead of reading null. Set only when it differs: a
    // var property tells every assignment, and the whole bubble binds again for each.
    property var shownBubble: null
    property var shownAlbum: null
    function show(nextBubble, nextAlbum) {
        if (shownBubble !== nextBubble)
            shownBubble = nextBubble
        if (shownAlbum !== nextAlbum)
            shownAlbum = nextAlbum
    }
    function takeData() {
        show(bubble ? bubble : shownBubble, albumBubbles && albumBubbles.length > 0 ? albumBubbles : shownAlbum)
    }
    onBubbleChanged: takeData()
    onAlbumBubblesChanged: takeData()
    Component.onCompleted: takeData()

    // A pooled row comes back for another entry. A text or service bubble is bound to the new
    // message as it stands; every other content (media, stickers, dice, albums) holds state of
    // its own, so it goes while the row is pooled and is made anew.
    property bool contentDropped: false
    readonly property bool contentReusable: !isAlbum && shownBubble !== null
                                            && (shownBubble.isService || shownBubble.contentKind === BubbleContent.Text)
    ListView.onPooled: contentDropped = !contentReusable
    ListView.onReused: {
        show(bubble ? bubble : null, albumBubbles && albumBubbles.length > 0 ? albumBubbles : null)
        contentDropped = false
        root.reused()
    }

    Column {
        id: column
        x: root.selectionInset
        width: root.width - root.selectionInset
        Loader {
            active: root.unreadDivider
            width: column.width
            visible: active
            sourceComponent: UnreadDivider {}
        }
        Loader {
            active: root.dateSeparator
            width: column.width
            visible: active
            sourceComponent: TimeSeparator { date: root.date }
        }
        Loader {
            id: content
            width: column.width
            active: !root.contentDropped && (root.isAlbum ? root.shownAlbum !== null : root.shownBubble !== null)
            sourceComponent: root.isAlbum ? album : single
        }
    }

    // Selection mode: the circle, made only while messages are selected, and the row's own
    // input switched off under a click area.
    Loader {
        active: root.selectable
        x: 16
        y: content.y + (content.height - 24) / 2
        sourceComponent: Rectangle {
            objectName: "selectionCircle"
            width: 24
            height: 24
            radius: 12
            color: root.selected ? AppTheme.brand : "transparent"
            border.width: root.selected ? 0 : 1.4
            border.color: AppColors.textTertiary
            AppIcon {
                anchors.centerIn: parent
                visible: root.selected
                icon: "check"
                size: 17
                color: "white"
            }
        }
    }
    MouseArea {
        objectName: "selectionToggle"
        anchors.fill: parent
        enabled: root.selectable
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => root.selection.toggleGroup(root.messageIds, (mouse.modifiers & Qt.ShiftModifier) !== 0)
        onPressAndHold: {}
    }
    Component {
        id: single
        MessageBubble {
            objectName: "transcriptBubble"
            bubble: root.shownBubble
            width: column.width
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
            onOpenLink: (link, label) => root.openLink(link, label)
            onOpenMentionedProfile: (userId, name) => root.openMentionedProfile(userId, name)
            onSendCommand: command => root.sendCommand(command)
        }
    }
    Component {
        id: album
        AlbumMosaic {
            objectName: "transcriptAlbum"
            width: column.width
            bubbles: root.shownAlbum
            layout: root.albumLayout
            actionsEnabled: root.actionsEnabled
            onOpenImage: messageId => root.openImage(messageId)
            onPlayVideo: messageId => root.playVideo(messageId)
            onShowActions: (messageId, anchor, source) => root.showActions(messageId, anchor, source)
            onOpenSenderProfile: messageId => root.openSenderProfile(messageId)
            onMentionSender: messageId => root.mentionSender(messageId)
            onJumpToMessage: id => root.jumpToMessage(id)
            onOpenLink: (link, label) => root.openLink(link, label)
            onOpenMentionedProfile: (userId, name) => root.openMentionedProfile(userId, name)
            onSendCommand: command => root.sendCommand(command)
        }
    }
}
