import QtQuick
import Vesk.Chat.Stickers

// A sticker with its meta and chips floating below: the still picture, or the player of an
// animated or video sticker over its first frame until it plays.
BubbleFloatingMeta {
    id: root
    signal openSticker()

    // The bubble's BubbleStickerPart.
    readonly property var part: bubble.content

    content: Item {
        id: sticker
        objectName: "stickerView"
        readonly property bool isPlayer: root.part.isAnimated || root.part.isVideo
        readonly property size box: root.part.stickerSize()
        width: box.width
        height: box.height

        DecodedFileImage {
            objectName: "mediaPicture"
            visible: !sticker.isPlayer || !(player.item && player.item.playing)
            anchors.fill: parent
            fileId: root.part.imageFileId === "" ? 0 : Number(root.part.imageFileId)
            thumbnailId: root.part.imageThumbnailId === "" ? 0 : Number(root.part.imageThumbnailId)
            miniThumbnail: root.part.imageMiniThumbnail
            cover: sticker.isPlayer
            cornerRadius: 8
        }
        Loader {
            id: player
            active: sticker.isPlayer
            anchors.fill: parent
            sourceComponent: root.part.isAnimated ? animatedPlayer : videoPlayer
        }
        TapHandler {
            onTapped: root.openSticker()
        }
    }
    Component {
        id: animatedPlayer
        AnimatedStickerView {
            objectName: "animatedSticker"
            fileId: Number(root.part.stickerFileId)
        }
    }
    Component {
        id: videoPlayer
        VideoStickerView {
            objectName: "videoSticker"
            fileId: Number(root.part.stickerFileId)
        }
    }
}
