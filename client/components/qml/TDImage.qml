import QtQuick
import QtQuick.Window
import Vesk.Theme
import Vesk.Components

// A TDLib file as an image: the downloaded file, else its thumbnail, else the mini
// thumbnail, else a flat fill; with a download ring when asked.
Item {
    id: root
    property alias fileId: image.fileId
    property alias thumbnailId: image.thumbnailId
    property alias miniThumbnail: image.miniThumbnail
    property alias showProgress: image.showProgress
    property real borderRadius: 0
    // Cover the box (else fit inside it).
    property bool cover: true
    property int cacheWidth: 0
    property int cacheHeight: 0
    readonly property alias imageState: image

    TdImageState {
        id: image
    }

    Rectangle {
        objectName: "imageFill"
        anchors.fill: parent
        radius: root.borderRadius
        antialiasing: true
        color: AppColors.groupedBackground
        visible: !picture.ready
    }
    ClippedImage {
        id: picture
        objectName: "imagePicture"
        anchors.fill: parent
        cornerRadius: root.borderRadius
        source: image.source
        cover: root.cover
        sourceSize: image.decodeSize(root.cacheWidth, root.cacheHeight, root.width, root.height, Screen.devicePixelRatio)
    }
    MediaLoadingProgress {
        objectName: "imageProgress"
        anchors.fill: parent
        visible: image.progressVisible
        fraction: image.progressFraction
        label: image.progressText
    }
}
