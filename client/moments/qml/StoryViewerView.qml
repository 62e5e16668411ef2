import QtQuick
import QtQuick.Controls
import QtMultimedia
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Media
import Vesk.Moments
import Vesk.L10n as L10n

// The stories of one chat, one at a time, on black: the picture or the video (started by a
// tap), the caption, the poster and a segment a story. The arrows and horizontal swipes
// move, Escape and the close button close, and moving past either end closes.
FocusScope {
    id: root
    objectName: "storyViewer"
    property var chatId: 0
    property var storyIds: []
    property var startStoryId: 0
    property StackView navigator: null
    readonly property alias model: viewer
    // The owner removes the viewer; without a handler the page pops.
    signal closed()

    focus: true
    Component.onCompleted: {
        viewer.start()
        forceActiveFocus()
    }

    function close() {
        root.closed()
        if (root.navigator && root.navigator.currentItem === root)
            root.navigator.pop()
    }

    StoryViewerModel {
        id: viewer
        chatId: root.chatId
        storyIds: root.storyIds
        startStoryId: root.startStoryId
        onCloseRequested: root.close()
        onTogglePlayRequested: if (playerLoader.item) playerLoader.item.player.togglePlay()
    }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Escape) {
            root.close()
            event.accepted = true
            return
        }
        event.accepted = viewer.handleKey(event.key)
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    // The media.
    Text {
        objectName: "storyFailed"
        anchors.centerIn: parent
        visible: viewer.state === StoryViewerModel.Failed
        textFormat: Text.PlainText
        text: L10n.Strings.tr("storyLoadFailed")
        font.pixelSize: 15
        color: Qt.rgba(1, 1, 1, 0.7)
    }
    Spinner {
        objectName: "storySpinner"
        anchors.centerIn: parent
        width: 28
        height: 28
        color: "white"
        visible: viewer.state === StoryViewerModel.Loading
    }
    Text {
        objectName: "storyUnsupported"
        anchors.centerIn: parent
        visible: viewer.state === StoryViewerModel.Unsupported
        textFormat: Text.PlainText
        text: L10n.Strings.tr("storyUnsupported")
        font.pixelSize: 15
        color: Qt.rgba(1, 1, 1, 0.7)
    }
    Item {
        id: media
        anchors.fill: parent
        visible: viewer.state === StoryViewerModel.Ready
        clip: true
        TDImage {
            objectName: "storyImage"
            anchors.fill: parent
            visible: !(playerLoader.item && playerLoader.item.player.ready)
            fileId: viewer.imageFileId
            miniThumbnail: viewer.imageMiniThumbnail
            cover: true
            showProgress: false
        }
        Loader {
            id: playerLoader
            objectName: "storyPlayer"
            anchors.fill: parent
            active: viewer.videoActive
            sourceComponent: Item {
                readonly property alias player: player
                VideoSurface {
                    id: output
                    anchors.fill: parent
                    fillMode: VideoOutput.PreserveAspectCrop
                    visible: player.ready
                }
                VideoPlayer {
                    id: player
                    fileId: viewer.videoFileId
                    thumbnailFileId: viewer.imageFileId
                    mediaWidth: viewer.videoWidth
                    mediaHeight: viewer.videoHeight
                    chatId: viewer.chatId
                    looping: true
                    videoSink: output.videoSink
                    view: root
                    onStateChanged: viewer.setPlayerState(player.ready, player.playing, player.loadFailed)
                    Component.onCompleted: viewer.setPlayerState(player.ready, player.playing, player.loadFailed)
                }
            }
        }
        Rectangle {
            objectName: "storyPlayBadge"
            anchors.centerIn: parent
            visible: viewer.showPlayBadge
            width: 70
            height: 70
            radius: 35
            color: Qt.rgba(0, 0, 0, 0.35)
            AppIcon {
                anchors.centerIn: parent
                icon: "play"
                size: 30
                color: "white"
            }
        }
    }

    // The top shade.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 140
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.45) }
            GradientStop { position: 1; color: "transparent" }
        }
    }

    // Taps and swipes, below the header and the progress row.
    Item {
        objectName: "storyGestureArea"
        anchors.fill: parent
        anchors.topMargin: 96
        TapHandler {
            onTapped: viewer.tapMedia()
        }
        DragHandler {
            id: swipe
            target: null
            yAxis.enabled: false
            onActiveChanged: if (!active) viewer.swipeEnded(centroid.velocity.x)
        }
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 12
        spacing: 10
        Row {
            id: progress
            objectName: "storyProgress"
            x: 10
            width: parent.width - 20
            Repeater {
                model: viewer.count
                delegate: Item {
                    required property int index
                    width: progress.width / Math.max(1, viewer.count)
                    height: 2.5
                    Rectangle {
                        x: 2
                        width: parent.width - 4
                        height: parent.height
                        radius: 1.25
                        color: Qt.rgba(1, 1, 1, 0.3)
                        Rectangle {
                            objectName: "storySegmentFill"
                            width: parent.width * (viewer.segmentFills[index] || 0)
                            height: parent.height
                            radius: 1.25
                            color: "white"
                        }
                    }
                }
            }
        }
        Item {
            x: 10
            width: parent.width - 20
            height: 36
            PhotoAvatar {
                id: avatar
                anchors.verticalCenter: parent.verticalCenter
                size: 34
                name: viewer.title
                fileId: viewer.photoFileId
                miniThumbnail: viewer.photoMiniThumbnail
            }
            Text {
                objectName: "storyTitle"
                anchors.left: avatar.right
                anchors.leftMargin: 10
                anchors.right: closeButton.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: viewer.title
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: "white"
            }
            DesktopClickable {
                id: closeButton
                objectName: "storyClose"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                radius: 18
                onTapped: root.close()
                AppIcon {
                    anchors.centerIn: parent
                    icon: "close"
                    size: 22
                    color: "white"
                }
            }
        }
    }

    Text {
        objectName: "storyCaption"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        anchors.bottomMargin: 14
        visible: viewer.caption !== ""
        textFormat: Text.PlainText
        text: viewer.caption
        wrapMode: Text.Wrap
        font.pixelSize: 15
        color: "white"
        style: Text.Raised
        styleColor: Qt.rgba(0, 0, 0, 0.4)
    }
}
