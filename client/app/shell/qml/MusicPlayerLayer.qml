import QtQuick
import QtQuick.Controls
import Vesk.App.Shell
import Vesk.Chat.Media

// The app's music player over the signed-in views, and its entries of the opener registry:
// adding a message to the playlist and the conversation's audio search.
Item {
    id: root
    objectName: "musicPlayerLayer"
    required property OpenerRegistry openers
    // The main tab view: its pushPage opens the audio search over a conversation.
    required property Item shell
    readonly property alias overlay: overlay

    MusicShellBridge {
        id: bridge
    }

    MusicPlayerOverlay {
        id: overlay
        anchors.fill: parent
        // The chat's own title: a track from a conversation carries its sender's name.
        onOpenMessage: (chatId, title, messageId) => root.openers.open(OpenerRegistry.Chat, overlay,
                                                                      [chatId, "", messageId])
    }

    Component {
        id: audioSearchPage
        AudioSearchView {}
    }

    Component.onCompleted: {
        bridge.start()
        openers.setTarget(OpenerRegistry.Playlist, (context, chatId, messageId) => {
            MusicPlayerController.addMessageToPlaylist(chatId, messageId)
            return true
        })
        openers.setTarget(OpenerRegistry.AudioSearch, context => {
            if (!context || !context.chat)
                return false
            const page = root.shell.pushPage(context, audioSearchPage, {}, true)
            if (!page)
                return false
            bridge.connectSearch(page.model, context.chat, context.composer ? context.composer.attachments : null)
            return true
        })
    }
}
