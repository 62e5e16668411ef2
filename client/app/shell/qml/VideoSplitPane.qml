import QtQuick
import Vesk.App.Shell
import Vesk.Chat.Media

// The video split pane and its divider, laid out by the pane state; the pane's player is
// made again for each new video.
Item {
    id: root
    required property VideoSplitPaneState state

    visible: state.open

    // The divider: the whole strip takes drags.
    Rectangle {
        id: divider
        objectName: "videoSplitDivider"
        x: root.state.dividerRect.x
        y: root.state.dividerRect.y
        width: root.state.dividerRect.width
        height: root.state.dividerRect.height
        color: "#111113"
        Rectangle {
            anchors.centerIn: parent
            width: root.state.sideBySide ? 3 : 52
            height: root.state.sideBySide ? 52 : 3
            radius: 2
            color: "#3A3A3C"
        }
        DragHandler {
            id: drag
            target: null
            cursorShape: root.state.sideBySide ? Qt.SplitHCursor : Qt.SplitVCursor
            property point last
            onActiveChanged: last = centroid.scenePosition
            onCentroidChanged: {
                if (!active)
                    return
                root.state.dragBy(centroid.scenePosition.x - last.x, centroid.scenePosition.y - last.y)
                last = centroid.scenePosition
            }
        }
    }

    Rectangle {
        id: pane
        objectName: "videoSplitPane"
        x: root.state.paneRect.x
        y: root.state.paneRect.y
        width: root.state.paneRect.width
        height: root.state.paneRect.height
        color: "black"
        Loader {
            id: player
            anchors.fill: parent
            anchors.topMargin: root.state.sideBySide ? 0 : root.state.topPadding
            // A new video gets a fresh player.
            property real fileId: root.state.session ? root.state.session.fileId : 0
            onFileIdChanged: show()
            Component.onCompleted: show()
            function show() {
                source = ""
                if (fileId !== 0)
                    setSource(Qt.resolvedUrl("VideoSplitPlayer.qml"), {paneState: root.state})
            }
        }
    }
}
