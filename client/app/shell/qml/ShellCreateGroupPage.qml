import QtQuick
import Vesk.Contacts

// The last step of a new group as the main tab view pushes it. Made from its
// address at its first use, so the start loads none of its views.
CreateGroupView {
    id: groupFinal
    // The main tab view that pushed it.
    property Item shell: null
    onGroupCreated: (chatId, title) => shell.openCreatedChat(groupFinal.navigator, chatId, title)
}
