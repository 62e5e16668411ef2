import QtQuick
import Vesk.Contacts

// A new channel as the main tab view pushes it. Made from its
// address at its first use, so the start loads none of its views.
CreateChannelView {
    id: channel
    // The main tab view that pushed it.
    property Item shell: null
    onChannelReady: (chatId, title) => shell.openCreatedChat(channel.navigator, chatId, title)
    onPickSubscribers: shell.pushPage(channel, shell.lazyComponent("qrc:/qt/qml/Vesk/Contacts/ChannelSubscribersView.qml"), {channel: channel.model}, true)
}
