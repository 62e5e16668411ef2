import QtQuick
import Vesk.Theme
import Vesk.Chat.Conversation

// The search bar under the header and the sheets over the conversation: replies, pinned
// messages and scheduled messages. Ctrl+F opens the search.
Item {
    id: root
    required property Item screen
    // Top of the transcript, where the search bar goes.
    property real barTop: 48
    readonly property alias search: searchModel
    readonly property alias replies: repliesModel
    readonly property alias pinned: pinnedModel
    readonly property alias scheduled: scheduledModel
    readonly property alias searchBar: searchBar
    property bool pinnedShown: false
    property bool scheduledShown: false

    function openSearch() { searchModel.open() }
    function openReplies(messageId) { repliesModel.openFor(messageId) }
    function openPinnedMessages() { pinnedShown = true }
    function openScheduledMessages() { scheduledShown = true; scheduledModel.load() }
    // Who added each reaction of a message; none: nothing to show.
    property ReactionUsersModel reactionUsers: null
    function openReactionUsers(users) { reactionUsers = users }

    anchors.fill: parent

    ChatSearchModel {
        id: searchModel
        chat: root.screen.chat
        onJumpRequested: messageId => root.screen.scroller.jumpToNearest(messageId)
    }
    RepliesSheetModel {
        id: repliesModel
        chat: root.screen.chat
        onToastRequested: text => root.screen.session.toast(root.screen, text)
    }
    PinnedMessagesModel {
        id: pinnedModel
        chat: root.screen.chat
        onOpenMessageRequested: (chatId, messageId) => {
            root.pinnedShown = false
            root.screen.scroller.jumpToNearest(messageId)
        }
        // A pinned message may lie outside the loaded window: the card's own message opens.
        onOpenImageRequested: messageId => root.screen.openPinnedMedia(messageId)
        onOpenVideoRequested: messageId => root.screen.openPinnedMedia(messageId)
        onToastRequested: text => root.screen.session.toast(root.screen, text)
    }
    ScheduledMessagesModel {
        id: scheduledModel
        chat: root.screen.chat
        onToastRequested: text => root.screen.session.toast(root.screen, text)
    }

    // Only the conversation that holds the focus answers, so that two on screen never clash.
    Shortcut {
        sequence: StandardKey.Find
        enabled: root.screen.visible && root.screen.activeFocus
        onActivated: searchModel.open()
    }

    // Each view is made when it is first needed, so the screen opens no slower for them.
    Loader {
        id: searchBar
        y: root.barTop
        width: root.width
        active: searchModel.active
        sourceComponent: ChatSearchBar {
            search: searchModel
        }
    }
    Loader {
        anchors.fill: parent
        active: repliesModel.shown
        sourceComponent: RepliesSheet {
            sheet: repliesModel
            onOpenLink: (link, label) => root.screen.openLink(link, label)
            onOpenMentionedProfile: (userId, name) => root.screen.openMentionedProfile(userId, name)
        }
    }
    Loader {
        anchors.fill: parent
        active: root.scheduledShown
        sourceComponent: ScheduledMessagesSheet {
            scheduled: scheduledModel
            shown: true
            onCloseRequested: root.scheduledShown = false
        }
    }
    Loader {
        anchors.fill: parent
        active: root.reactionUsers !== null
        // The sheet takes the keys once it is in place.
        onLoaded: item.forceActiveFocus()
        sourceComponent: ReactionUsersSheet {
            users: root.reactionUsers
            onCloseRequested: root.reactionUsers = null
        }
    }
    Loader {
        objectName: "pinnedPage"
        anchors.fill: parent
        active: root.pinnedShown
        // The list takes the keys, so that Escape closes it and not the chat under it.
        onLoaded: item.forceActiveFocus()
        sourceComponent: PinnedMessagesView {
            pinned: pinnedModel
            focus: true
            Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape
            Keys.onEscapePressed: root.pinnedShown = false
            onBack: root.pinnedShown = false
        }
    }
}
