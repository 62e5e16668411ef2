import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Conversation

// The transcript: a bottom-to-top list, newest entry at the bottom (row 0). Older pages are
// added at its far end, so what is on screen stays still while they load.
ListView {
    id: list
    objectName: "transcript"
    required property TranscriptModel transcript
    required property TranscriptScroller scroller
    property bool actionsEnabled: true
    // Selection mode of the screen; rows toggle by click while it is active.
    property SelectionModel selection: null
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

    model: transcript
    verticalLayoutDirection: ListView.BottomToTop
    // A short transcript sits at the bottom, above the composer. Set rather than bound: the
    // margin changes which rows are built, and so the estimated content height.
    topMargin: 8
    bottomMargin: 8
    function fitTopMargin() {
        const margin = Math.max(8, height - contentHeight - 8)
        if (Math.abs(margin - topMargin) >= 0.5)
            topMargin = margin
    }
    onContentHeightChanged: fitTopMargin()
    cacheBuffer: 420
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    // Key scrolls are the screen's, not the list's.
    keyNavigationEnabled: false
    // The list's (unseen) highlight stays put: following the current row at its own speed, it
    // redrew every frame until it had crossed each row inserted below it.
    highlightFollowsCurrentItem: false
    // Rows that leave the list go to a pool and come back for the next entries: a stream of
    // new messages binds rows that exist rather than making one for each message.
    reuseItems: true
    onContentYChanged: scroller.viewMoved()
    onHeightChanged: { fitTopMargin(); scroller.viewMoved() }
    onMovingChanged: scroller.viewMoved()
    ScrollBar.vertical: ScrollBar {
        objectName: "transcriptScrollBar"
        policy: ScrollBar.AlwaysOn
    }

    delegate: TranscriptRow {
        id: row
        width: ListView.view.width
        actionsEnabled: list.actionsEnabled
        selection: list.selection
        // Found by the album's message rather than bound to the row's index, which moves on
        // every insert below it and would bind every row again.
        albumLayout: isAlbum && albumBubbles ? list.transcript.albumLayout(list.transcript.rowOfMessage(firstMessageId),
                                                                           width - row.selectionInset) : null
        onShowActions: (id, anchor, source) => list.showActions(id, anchor, source)
        onReply: id => list.reply(id)
        onRepeat: id => list.repeat(id)
        onOpenSenderProfile: id => list.openSenderProfile(id)
        onMentionSender: id => list.mentionSender(id)
        onOpenImage: id => list.openImage(id)
        onPlayVideo: id => list.playVideo(id)
        onOpenSticker: id => list.openSticker(id)
        onCancelUpload: id => list.cancelUpload(id)
        onJumpToMessage: id => list.jumpToMessage(id)
        onPressButton: (id, row, column) => list.pressButton(id, row, column)
        onOpenComments: id => list.openComments(id)
        onToggleChecklistTask: (id, taskId, done) => list.toggleChecklistTask(id, taskId, done)
        onCallBack: isVideo => list.callBack(isVideo)
        onOpenLocation: id => list.openLocation(id)
        onOpenLink: (link, label) => list.openLink(link, label)
        onOpenMentionedProfile: (userId, name) => list.openMentionedProfile(userId, name)
        onSendCommand: command => list.sendCommand(command)
        onReused: list.scroller.settleRow(row)
    }
}
