import QtQuick
import Vesk.App.Shell
import Vesk.Chat.Conversation

// The conversation as the main tab view pushes it, wired to the shell's openers and tab bar.
// The shell makes it from its address at the first chat opened (or after the first screen),
// so the start loads none of the conversation's views.
ConversationScreen {
    id: conversation
    objectName: "chatPlacePage"
    // The main tab view that pushed it, and its opener registry.
    property Item shell: null
    property OpenerRegistry openers: null
    // The forum pane's switch to its feed (topic id, 0 for all topics): the shell's topic mode
    // target calls it in place of pushing the feed.
    property var topicModeHandler: null

    onOpenLink: (link, label) => openers.openLink(conversation, link, label)
    onOpenImage: id => openers.openImage(conversation, conversation.chat, id)
    onPlayVideo: id => openers.playVideo(conversation, conversation.chat, id, false)
    onOpenSticker: id => openers.openSticker(conversation, conversation.chat, id)
    onOpenPinnedMedia: id => openers.openPinnedMedia(conversation, conversation.sheets.pinned, id)
    onOpenLocation: id => openers.openLocation(conversation, conversation.chat, id)
    onOpenSenderProfile: id => openers.openSenderProfile(conversation, conversation.chat, id)
    onOpenMentionedProfile: (userId, name) => openers.open(OpenerRegistry.Profile, conversation, [userId, name])
    onStartCall: isVideo => openers.startCall(conversation, conversation.chat, isVideo)
    onOpenMiniApp: (botUserId, buttonText, url, fromMenu) => shell.openComposerMiniApp(conversation, botUserId, buttonText, url, fromMenu)
    onMessageActionRequested: (action, id) => openers.messageAction(conversation, conversation.chat, action, id)
    onOpenChatInfo: openers.open(OpenerRegistry.ChatInfo, conversation, [conversation.chatId, conversation.title])
    onOpenSummary: openers.open(OpenerRegistry.Summary, conversation, [conversation.chatId])
    onOpenTopicMode: topicId => openers.open(OpenerRegistry.TopicMode, conversation, [conversation.chatId, topicId])
    onOpenAudioSearch: openers.open(OpenerRegistry.AudioSearch, conversation, [])
    // An open conversation asks the tab bar to stay hidden while it is shown.
    readonly property bool suppressesTabBar: visible
    property bool holdsSuppression: false
    // The tab bar whose suppression this page holds, kept for the release.
    property var heldTabBar: null
    function syncSuppression() {
        const tabBar = shell ? shell.tabBar : null
        if (!tabBar || suppressesTabBar === holdsSuppression)
            return
        holdsSuppression = suppressesTabBar
        if (holdsSuppression) {
            heldTabBar = tabBar
            tabBar.retainChatSuppression()
        } else {
            tabBar.releaseChatSuppression()
        }
    }
    onSuppressesTabBarChanged: syncSuppression()
    onShellChanged: syncSuppression()
    Component.onCompleted: syncSuppression()
    Component.onDestruction: if (holdsSuppression && heldTabBar) heldTabBar.releaseChatSuppression()
}
