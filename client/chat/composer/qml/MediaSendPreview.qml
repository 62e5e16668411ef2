import QtQuick
import QtMultimedia
import Vesk.Theme
import Vesk.Chat.Composer
import Vesk.Components

// The preview of the sheet's current item: the photo fitted, a video playing muted in a
// loop, a GIF animating, else a card with the file's name and size. One player at most.
Item {
    id: root
    required property MediaSendSheetModel sheet
    readonly property string kind: sheet.currentKind
    readonly property bool playing: videoLoader.item !== null && videoLoader.item.playing

    Image {
        id: photo
        objectName: "sendPreviewPhoto"
        anchors.fill: parent
        anchors.margins: 12
        visible: root.kind === "photo" && status !== Image.Error
        source: root.kind === "photo" ? root.sheet.currentPreview : ""
        // Decoded at most this large, however large the file.
        sourceSize: Qt.size(1600, 1600)
        asynchronous: true
        fillMode: Image.PreserveAspectFit
    }

    AnimatedImage {
        id: animation
        objectName: "sendPreviewAnimation"
        anchors.fill: parent
        anchors.margins: 12
        visible: root.kind === "animation" && status === AnimatedImage.Ready
        source: root.kind === "animation" ? root.sheet.currentSource : ""
        fillMode: Image.PreserveAspectFit
        playing: visible
    }

    // The player exists only while a video is previewed; it plays muted, with no audio output.
    Loader {
        id: videoLoader
        anchors.fill: parent
        anchors.margins: 12
        active: root.kind === "video"
        sourceComponent: Item {
            readonly property bool playing: videoLoader.item !== null && videoLoader.item.playing
            MediaPlayer {
                id: player
                source: root.sheet.currentSource
                loops: MediaPlayer.Infinite
                videoOutput: video.videoSink
                onSourceChanged: play()
                Component.onCompleted: play()
            }
            VideoSurface {
                id: video
                objectName: "sendPreviewVideo"
                anchors.fill: parent
                visible: parent.playing
                fillMode: VideoOutput.PreserveAspectFit
            }
        }
    }

    // The card: documents, a photo that cannot be decoded, a video that does not play.
    Column {
        objectName: "sendPreviewCard"
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 10
        visible: root.kind === "document"
                 || (root.kind === "photo" && photo.status === Image.Error)
                 || (root.kind === "video" && !root.playing)
                 || (root.kind === "animation" && animation.status !== AnimatedImage.Ready)
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 88
            height: 88
            radius: 22
            color: Qt.rgba(1, 1, 1, 0.1)
            Text {
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: root.kind === "document" ? "📄" : root.kind === "photo" ? "🖼" : "🎬"
                font.pixelSize: AppTextStyle.live.pixelSize(40)
                color: "white"
            }
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: root.sheet.currentFileName
            elide: Text.ElideMiddle
            font.pixelSize: AppTextStyle.live.pixelSize(16)
            font.weight: Font.Medium
            color: "white"
        }
        Text {
            objectName: "sendPreviewSize"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            visible: text.length > 0
            textFormat: Text.PlainText
            text: root.sheet.currentSizeText
            font.pixelSize: AppTextStyle.live.pixelSize(13)
            color: Qt.rgba(1, 1, 1, 0.6)
        }
    }
}
