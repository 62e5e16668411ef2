import QtQuick
import Vesk.Components
import Vesk.Chat.Stickers

// One sticker at any size: the animation for TGS, the video for WEBM, else the still
// image, with the thumbnail underneath while the file loads.
Item {
    id: root
    property real fileId: 0
    property real thumbnailId: 0
    property bool isTgs: false
    property bool isWebm: false
    property real radius: 0

    TDImage {
        anchors.fill: parent
        visible: root.isTgs || root.isWebm ? root.thumbnailId !== 0 : root.fileId !== 0
        fileId: root.isTgs || root.isWebm ? root.thumbnailId : root.fileId
        cover: false
        borderRadius: root.radius
        showProgress: false
    }
    AnimatedStickerView {
        anchors.fill: parent
        visible: root.isTgs
        fileId: root.isTgs ? root.fileId : 0
    }
    VideoStickerView {
        anchors.fill: parent
        visible: root.isWebm
        fileId: root.isWebm ? root.fileId : 0
    }
}
