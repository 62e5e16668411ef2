import QtQuick
import Vesk.Channels

// A channel post with its comments as the main tab view pushes it. Made from its
// address at its first use, so the start loads none of its views.
ChannelPostDetailView {
    id: channelPost
    // The main tab view that pushed it.
    property Item shell: null
    // Wired to the shell's openers once it knows the shell.
    property bool wired: false
    function wire() {
        if (wired || !shell)
            return
        wired = true
        shell.wireChannelPage(channelPost)
    }
    onShellChanged: wire()
    Component.onCompleted: wire()
}
