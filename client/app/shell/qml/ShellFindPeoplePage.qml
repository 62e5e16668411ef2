import QtQuick
import Vesk.App.Shell
import Vesk.Contacts

// Find people as the shell pushes it, its entries wired to the shell's openers. Made from its
// address at its first use, so the start loads none of its views.
FindPeopleView {
    id: findPeople
    // The shell's opener registry, given when the page is pushed.
    property OpenerRegistry openers: null
    onOpenProfile: (userId, name) => openers.open(OpenerRegistry.Profile, findPeople, [userId, name])
    onOpenChat: (chatId, title) => openers.open(OpenerRegistry.Chat, findPeople, [chatId, title, null])
    onCreateGroup: openers.open(OpenerRegistry.CreateGroup, findPeople, [true])
    onCreateChannel: openers.open(OpenerRegistry.CreateChannel, findPeople, [true])
}
