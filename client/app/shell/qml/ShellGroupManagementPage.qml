import QtQuick
import Vesk.App.Shell
import Vesk.Chat.Info

// Group management as the shell pushes it, its entries wired to the shell's openers. Made
// from its address at its first use, so the start loads none of its views.
GroupManagementView {
    id: management
    objectName: "groupManagementPage"
    // The shell's opener registry, given when the page is pushed.
    property OpenerRegistry openers: null
    onOpenQrCode: openers.open(OpenerRegistry.QrCode, management, [management.model.title, management.chatId, true])
    onOpenMembers: openers.open(OpenerRegistry.ChatMembers, management, [management.chatId])
    onOpenAdminLog: openers.open(OpenerRegistry.AdminLog, management, [management.chatId])
}
