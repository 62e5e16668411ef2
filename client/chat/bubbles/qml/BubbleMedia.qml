import QtQuick
import QtQuick.Window
import Vesk.Theme
import Vesk.Chat.Stickers

// Photos, videos, stickers and dice inside a bubble, with their overlays.
Item {
    id: root
    property var bubble
    property bool ownSide: false
    property real layoutWidth: 400
    // Whether the reaction chips go on the media.
    property bool reactionsOnMedia: false
    property bool squareCorners: false
    signal openImage()
    signal playVideo()
    signal openSticker()
    signal cancelUpload()

    readonly property string kind: bubble.kind
    readonly property bool isSticker: kind === "animatedSticker" || kind === "videoSticker" || kind === "staticSticker"
    readonly property bool isPlayer: kind === "animatedSticker" || kind === "videoSticker"
    readonly property size box: isSticker ? bubble.stickerSize() : kind === "dice" ? Qt.size(96, 96) : bubble.mediaSize(layoutWidth)
    readonly property real dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1

    implicitWidth: box.width
    implicitHeight: kind === "dice" ? dice.height + 20 : box.height
    width: implicitWidth
    height: implicitHeight

    // Photo, video poster and static sticker.
    DecodedFileImage {
        id: picture
        objectName: "mediaPicture"
        visible: root.kind === "photo" || root.kind === "video" || root.kind === "staticSticker"
            || (root.isPlayer && !(player.item && player.item.playing))
        anchors.fill: parent
        fileId: root.bubble.imageFileId === "" ? 0 : Number(root.bubble.imageFileId)
        thumbnailId: root.bubble.imageThumbnailId === "" ? 0 : Number(root.bubble.imageThumbnailId)
        miniThumbnail: root.bubble.imageMiniThumbnail
        cover: !root.isSticker || root.kind !== "staticSticker"
        cornerRadius: root.isSticker ? 8 : root.squareCorners ? 0 : 12
    }
    Loader {
        active: (root.kind === "photo" || root.kind === "video") && !picture.ready
        anchors.fill: parent
        sourceComponent: Rectangle {
            objectName: "mediaFallback"
            radius: root.squareCorners ? 0 : 12
            color: root.kind === "video" ? Qt.rgba(0, 0, 0, 0.26) : AppColors.groupedBackground
        }
    }
    // The player of an animated or video sticker; its first frame is the picture until it plays.
    Loader {
        id: player
        active: root.isPlayer
        anchors.fill: parent
        sourceComponent: root.kind === "animatedSticker" ? animatedPlayer : videoPlayer
    }
    Component {
        id: animatedPlayer
        AnimatedStickerView {
            objectName: "animatedSticker"
            fileId: Number(root.bubble.stickerFileId)
        }
    }
    Component {
        id: videoPlayer
        VideoStickerView {
            objectName: "videoSticker"
            fileId: Number(root.bubble.stickerFileId)
        }
    }
    TapHandler {
        enabled: root.kind !== "dice"
        onTapped: root.kind === "video" ? root.playVideo() : root.isSticker ? root.openSticker() : root.openImage()
    }

    // Video: play badge and duration.
    Loader {
        active: root.kind === "video"
        anchors.fill: parent
        sourceComponent: Item {
            Rectangle {
                anchors.centerIn: parent
                width: 48
                height: 48
                radius: 24
                color: Qt.rgba(0, 0, 0, 0.45)
                Text {
                    anchors.centerIn: parent
                    anchors.horizontalCenterOffset: 2
                    text: "▶"
                    color: "white"
                    font.pixelSize: 20
                }
            }
            Rectangle {
                objectName: "videoDuration"
                visible: root.bubble.videoDurationText !== ""
                x: 6
                y: parent.height - height - 6
                width: durationText.implicitWidth + 12
                height: durationText.implicitHeight + 4
                radius: height / 2
                color: Qt.rgba(0, 0, 0, 0.5)
                Text {
                    id: durationText
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: root.bubble.videoDurationText
                    color: "white"
                    font.pixelSize: 11
                }
            }
        }
    }

    // Dice.
    Loader {
        id: dice
        active: root.kind === "dice"
        anchors.centerIn: parent
        sourceComponent: Column {
            spacing: 6
            Text {
                id: diceText
                anchors.horizontalCenter: parent.horizontalCenter
                textFormat: Text.PlainText
                text: root.bubble.diceEmoji
                font.pixelSize: 64
                lineHeight: 1.0
                scale: 0.88
                Component.onCompleted: diceIn.start()
                NumberAnimation on scale {
                    id: diceIn
                    running: false
                    from: 0.88
                    to: 1.0
                    duration: 260
                    easing.type: Easing.OutBack
                }
            }
            Rectangle {
                visible: root.bubble.diceValueText !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                width: diceValue.implicitWidth + 16
                height: diceValue.implicitHeight + 4
                radius: height / 2
                color: root.ownSide ? Qt.rgba(1, 1, 1, 0.16) : AppColors.surface
                Text {
                    id: diceValue
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: root.bubble.diceValueText
                    color: root.ownSide ? "white" : AppColors.textSecondary
                    font.pixelSize: 13
                    font.bold: true
                }
            }
        }
    }

    // Upload overlay: a tap anywhere cancels.
    Loader {
        active: root.ownSide && root.bubble.isSending && !root.isSticker
        anchors.fill: parent
        sourceComponent: Rectangle {
            objectName: "uploadOverlay"
            radius: root.squareCorners ? 0 : 12
            color: Qt.rgba(0, 0, 0, 0.35)
            Rectangle {
                anchors.centerIn: parent
                width: 52
                height: 52
                radius: 26
                color: Qt.rgba(0, 0, 0, 0.45)
                UploadRing {
                    anchors.centerIn: parent
                    width: 40
                    height: 40
                    progress: root.bubble.uploadProgress
                }
                Text {
                    anchors.centerIn: parent
                    text: "✕"
                    color: "white"
                    font.pixelSize: 14
                }
            }
            TapHandler {
                onTapped: root.cancelUpload()
            }
        }
    }
}
