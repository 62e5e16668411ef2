import QtQuick
import QtQuick.Controls
import Vesk.Chat.Media
import Vesk.Chat.Conversation
import Vesk.Components

// The full-screen player of a floating or split video, as a dialog over the current screen.
// With offersModes its player may send the video back to the split pane or the floating
// window.
Popup {
    id: root
    objectName: "videoDialog"
    required property VideoSession session
    property bool offersModes: true

    readonly property real windowWidth: parent ? parent.width : 1000
    readonly property real windowHeight: parent ? parent.height : 700

    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    x: (windowWidth - width) / 2
    y: (windowHeight - height) / 2
    width: Math.round(windowWidth * 0.86)
    height: Math.round(windowHeight * 0.9)
    Component.onCompleted: open()
    onClosed: ConversationVideo.dialogClosed(root)

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0x8C / 255)
    }
    background: Rectangle {
        PopupPressGuard {}
        radius: 14
        color: "black"
    }
    contentItem: VideoPlayerView {
        id: view
        session: root.session
        presentation: "fullscreen"
        displayMode: VideoPlayer.Fullscreen
        hasModeChange: root.offersModes
        ownerCloses: true
        onClosed: root.close()
        onModeChangeRequested: mode => {
            if (ConversationVideo.switchDialogMode(view, root.session, mode))
                root.close()
        }
    }
}
