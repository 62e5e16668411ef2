import QtQuick
import Vesk.App.Shell
import Vesk.Channels

// The channel feed as the main tab view pushes it. Made from its
// address at its first use, so the start loads none of its views.
ChannelFeedView {
    id: channelFeed
    // The main tab view that pushed it.
    property Item shell: null
    // The shell's opener registry: a post's detail goes through it.
    property OpenerRegistry openers: null
    // Wired to the shell's openers once it knows the shell.
    property bool wired: false
    function wire() {
        if (wired || !shell)
            return
        wired = true
        shell.wireChannelPage(channelFeed)
    }
    onShellChanged: wire()
    Component.onCompleted: {
        wire()
        if (openers)
            channelFeed.onOpenDetail = (detail, page) =>
                openers.open(OpenerRegistry.ChannelPost, page, [detail.chatId, detail.messageId, detail])
    }
}
