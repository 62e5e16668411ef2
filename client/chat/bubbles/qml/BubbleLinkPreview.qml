import QtQuick
import QtQuick.Window
import Vesk.Theme
import Vesk.Components

// The link preview card: site, title, description and address, with its picture above or
// below them. A tap anywhere opens the link.
Rectangle {
    id: root
    objectName: "linkPreview"
    required property var bubble
    property bool ownSide: false
    property real cardWidth: 300
    // The bubble's BubbleTextPart.
    readonly property var part: bubble.content
    readonly property var preview: part.linkPreview
    readonly property size imageSize: part.linkPreviewImageSize(cardWidth)
    readonly property bool hasImage: imageSize.width > 0
    readonly property bool hasText: preview.siteName !== "" || preview.title !== "" || preview.descriptionKey >= 0 || preview.displayUrl !== ""
    readonly property color textColor: ownSide ? "white" : colors.primaryText
    readonly property color linkColor: ownSide ? "white" : colors.accent

    BubblePalette {
        id: colors
    }

    width: cardWidth
    height: column.height
    radius: 7
    clip: true
    antialiasing: true
    color: ownSide ? colors.white(0.10) : colors.alpha(colors.quoteSurface, 0.85)

    Column {
        id: column
        width: parent.width
        Loader {
            active: root.hasImage && root.preview.mediaFirst
            visible: active
            sourceComponent: picture
        }
        Column {
            visible: root.hasText
            x: 10
            width: root.width - 20
            topPadding: 8
            bottomPadding: 8
            spacing: 4
            Text {
                visible: root.preview.siteName !== ""
                width: parent.width
                textFormat: Text.PlainText
                text: root.preview.siteName
                color: root.linkColor
                font.pixelSize: AppTextStyle.live.pixelSize(12)
                font.weight: 600
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                visible: root.preview.title !== ""
                width: parent.width
                textFormat: Text.PlainText
                text: root.preview.title
                color: root.textColor
                font.pixelSize: AppTextStyle.live.pixelSize(15)
                font.weight: 600
                lineHeight: 1.2
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "linkPreviewDescription"
                visible: root.preview.descriptionKey >= 0
                width: parent.width
                textFormat: Text.RichText
                wrapMode: Text.Wrap
                text: root.preview.descriptionKey >= 0
                    ? root.part.pieceHtml(root.preview.descriptionKey, root.textColor, root.linkColor,
                                            colors.dark ? Qt.rgba(1, 1, 1, 0.10) : Qt.rgba(0, 0, 0, 0.10), 14) : ""
                color: root.textColor
                font.pixelSize: AppTextStyle.live.pixelSize(14)
            }
            Text {
                visible: root.preview.displayUrl !== ""
                width: parent.width
                textFormat: Text.PlainText
                text: root.preview.displayUrl
                color: root.ownSide ? colors.white(0.75) : colors.secondaryText
                font.pixelSize: AppTextStyle.live.pixelSize(12)
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        Loader {
            active: root.hasImage && !root.preview.mediaFirst
            visible: active
            sourceComponent: picture
        }
    }
    // The bar along the left edge, inside the rounded box.
    Item {
        width: 3
        height: parent.height
        clip: true
        Rectangle {
            width: 14
            height: parent.height
            radius: 7
            color: root.linkColor
        }
    }
    Component {
        id: picture
        Item {
            objectName: "linkPreviewImage"
            width: root.imageSize.width
            height: root.imageSize.height
            TDImage {
                anchors.fill: parent
                fileId: root.preview.imageFileId === "" ? 0 : Number(root.preview.imageFileId)
                miniThumbnail: root.preview.imageMiniThumbnail
                cover: true
                borderRadius: 7
                cacheWidth: root.bubble.cachePx(width, Screen.devicePixelRatio)
                cacheHeight: root.bubble.cachePx(height, Screen.devicePixelRatio)
            }
            Rectangle {
                objectName: "linkPreviewPlay"
                visible: root.preview.hasVideo
                anchors.centerIn: parent
                width: 38
                height: 38
                radius: 19
                color: Qt.rgba(0, 0, 0, 0.45)
                AppIcon {
                    anchors.centerIn: parent
                    anchors.horizontalCenterOffset: 1
                    icon: "play"
                    size: 20
                    color: "white"
                }
            }
        }
    }
    TapHandler {
        enabled: root.preview.url !== ""
        onTapped: root.bubble.openLinkPreview()
    }
    HoverHandler {
        enabled: root.preview.url !== ""
        cursorShape: Qt.PointingHandCursor
    }
}
