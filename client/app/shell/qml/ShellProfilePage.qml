import QtQuick
import Vesk.App.Shell
import Vesk.Profile

// A user's profile as the shell pushes it, its entries wired to the shell's openers. Made
// from its address at its first use, so the start loads none of its views.
ProfileDetailView {
    id: profile
    objectName: "profilePage"
    // The shell's opener registry, given when the page is pushed.
    property OpenerRegistry openers: null
    onOpenChat: (chatId, title) => openers.open(OpenerRegistry.Chat, profile, [chatId, title, null])
    onOpenSearch: (chatId, title) => openers.open(OpenerRegistry.ChatSearch, profile, [chatId, title])
    onStartCall: (userId, video) => openers.open(OpenerRegistry.Call, profile, [userId, video])
    onOpenMiniApp: (botUserId, chatId, title) =>
        openers.open(OpenerRegistry.MiniApp, profile, [botUserId, chatId, title, ""])
    onOpenPhotos: (fileIds, index) => openers.open(OpenerRegistry.ImageViewer, profile,
        [0, fileIds.map(() => 0), index, fileIds.map(id => ({fileId: id}))])
}
