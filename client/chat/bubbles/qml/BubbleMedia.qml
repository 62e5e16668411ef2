import QtQuick
import QtQuick.Window
import Vesk.Theme
import Vesk.Chat.Stickers

// A photo or video inside a bubble, with its overlays.
Item {
    id: root
    property var bubble
    property bool ownSide: false
    property real layoutWidth: 400
    property bool squareCorners: false
    signal openImage()
    signal playVideo()
    signal cancelUpload()

    // The bubble's BubbleMediaPart.
    readonly property var part: bubble.content
    readonly property size box: part.mediaSize(layoutWidth)

    implicitWidth: box.width
    implicitHeight: box.height
    width: implicitWidth
    height: implicitHeight

    // Photo or video poster.
    DecodedFileImage {
        id: picture
        objectName: "mediaPicture"
        anchors.fill: parent
        fileId: root.part.imageFileId === "" ? 0 : Number(root.part.imageFileId)
        thumbnailId: root.part.imageThumbnailId === "" ? 0 : Number(root.part.imageThumbnailId)
        miniThumbnail: root.part.imageMiniThumbnail
        cover: true
        cornerRadius: root.squareCorners ? 0 : 12
    }
    Loader {
        active: !picture.ready
        anchors.fill: parent
        sourceComponent: Rectangle {
            objectName: "mediaFallback"
            radius: root.squareCorners ? 0 : 12
            color: root.part.isVideo ? Qt.rgba(0, 0, 0, 0.26) : AppColors.groupedBackground
        }
    }
    TapHandler {
        onTapped: root.part.isVideo ? root.playVideo() : root.openImage()
    }

    // Video: play badge and duration.
    Loader {
        active: root.part.isVideo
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
                    font.pixelSize: AppTextStyle.live.pixelSize(20)
                }
            }
            Rectangle {
                objectName: "videoDuration"
                visible: root.part.videoDurationText !== ""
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
                    text: root.part.videoDurationText
                    color: "white"
                    font.pixelSize: AppTextStyle.live.pixelSize(11)
                }
            }
        }
    }

    Loader {
        active: root.ownSide && root.bubble.isSending
        anchors.fill: parent
        sourceComponent: BubbleUploadOverlay {
            radius: root.squareCorners ? 0 : 12
            progress: root.bubble.uploadProgress
            onCancel: root.cancelUpload()
        }
    }
}
