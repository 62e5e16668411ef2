import QtQuick
import Vesk.App.Shell
import Vesk.Moments

// The stories list as the shell pushes it, its entries wired to the shell's openers. Made from its
// address at its first use, so the start loads none of its views.
StoriesView {
    id: stories
    // The shell's opener registry, given when the page is pushed.
    property OpenerRegistry openers: null
    onOpenViewer: (chatId, storyIds) => openers.open(OpenerRegistry.Stories, stories, [chatId, 0, storyIds])
}
