import QtQuick
import Vesk.App.Shell
import Vesk.Chat.Media

// The split pane's player of the pane state's video. The pane makes it from its address for
// each video, so the signed-in views load no player before the first one.
VideoPlayerView {
    id: paneView
    objectName: "videoSplitPlayer"
    // The pane's state, given when the player is made.
    property VideoSplitPaneState paneState: null
    session: paneState ? paneState.session : null
    presentation: "embedded"
    displayMode: VideoPlayer.Split
    hasModeChange: true
    ownerCloses: true
    onClosed: VideoSplitController.close()
    onModeChangeRequested: mode => paneState.switchMode(paneView, mode)
}
