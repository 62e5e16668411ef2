import QtQuick
import Vesk.App.Shell
import Vesk.Profile

// The own album as the shell pushes it, its entries wired to the shell's openers. Made from its
// address at its first use, so the start loads none of its views.
MyAlbumView {
    id: album
    // The shell's opener registry, given when the page is pushed.
    property OpenerRegistry openers: null
    onOpenPhoto: index => openers.open(OpenerRegistry.ImageViewer, album,
                                       [0, album.model.photos.map(() => 0), index, album.model.photos])
}
