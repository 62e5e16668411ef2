import QtQuick
import Vesk.App.Shell
import Vesk.ReadLater

// The read-later inbox as the shell pushes it, its entries wired to the shell's openers. Made from its
// address at its first use, so the start loads none of its views.
ReadLaterInboxView {
    id: inbox
    // The shell's opener registry, given when the page is pushed.
    property OpenerRegistry openers: null
    onOpenChat: (chatId, title, messageId) => openers.open(OpenerRegistry.Chat, inbox, [chatId, title, messageId])
}
