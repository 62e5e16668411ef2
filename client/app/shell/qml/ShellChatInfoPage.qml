import QtQuick
import Vesk.App.Shell
import Vesk.Chat.Info

// Chat information as the shell pushes it, its entries wired to the shell's openers. Made
// from its address at its first use, so the start loads none of its views.
ChatInfoView {
    id: info
    objectName: "chatInfoPage"
    // The shell's opener registry, given when the page is pushed.
    property OpenerRegistry openers: null
    // The conversation the page was opened from, whose sheets its entries open.
    property Item conversation: null
    onOpenQrCode: openers.open(OpenerRegistry.QrCode, info, [info.model.title, info.chatId, true])
    onOpenMembers: openers.open(OpenerRegistry.ChatMembers, info, [info.chatId])
    onOpenAddMembers: openers.open(OpenerRegistry.AddMembers, info, [info.chatId])
    onOpenChatSearch: openers.open(OpenerRegistry.ChatSearch, info, [info.chatId, info.title])
    onOpenSummary: openers.open(OpenerRegistry.Summary, info, [info.chatId, info.title])
    onOpenScheduled: openers.open(OpenerRegistry.ScheduledMessages, info, [info.chatId])
    onOpenFolders: openers.open(OpenerRegistry.ChatFolders, info, [info.chatId])
    onOpenSharedMedia: (tab, titleKey) =>
        openers.open(OpenerRegistry.SharedMedia, info, [info.chatId, info.title, tab, titleKey, {hideTabs: true}])
    onOpenPinned: openers.open(OpenerRegistry.PinnedMessages, info, [info.chatId, info.title])
    onOpenManagement: openers.open(OpenerRegistry.GroupManagement, info, [info.chatId, info.model.title])
    onOpenProfile: openers.open(OpenerRegistry.Profile, info, [info.chatId, info.model.title])
}
