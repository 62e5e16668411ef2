import QtQuick
import Vesk.App.Shell
import Vesk.Chat.SharedMedia

// Shared media as the shell pushes it, its entries wired to the shell's openers. Made from its
// address at its first use, so the start loads none of its views.
SharedMediaView {
    id: media
    // The shell's opener registry, given when the page is pushed.
    property OpenerRegistry openers: null
    onOpenImages: viewer => openers.open(OpenerRegistry.ImageViewer, media, viewer)
    onPlayVideo: video => openers.open(OpenerRegistry.VideoPlayer, media, video)
    onOpenSource: chat => openers.open(OpenerRegistry.Chat, media, chat)
    onOpenLink: url => openers.openLink(media, url, url)
}
