import QtQuick
import Vesk.Theme

// Photo, video, sticker or dice, with a caption under it or inside one bubble. Photos and
// videos draw their own meta and chips; stickers and dice get them floating below.
Column {
    id: root
    BubblePalette {
        id: colors
    }
    required property var bubble
    property bool ownSide: false
    property real maxBubbleWidth: 300
    property real layoutWidth: 400
    signal openImage()
    signal playVideo()
    signal openSticker()
    signal cancelUpload()

    spacing: root.bubble.groupsCaption ? 0 : 4
    BubbleFloatingMeta {
        id: mediaWrap
        bubble: root.bubble
        ownSide: root.ownSide
        content: mediaContent
    }
    Loader {
        active: root.bubble.hasCaption
        visible: active
        anchors.right: root.ownSide ? parent.right : undefined
        sourceComponent: Item {
            width: root.bubble.groupsCaption ? mediaWrap.width : captionColumn.width + 24
            height: captionColumn.height + 20
            BubbleGlass {
                anchors.fill: parent
                ownSide: root.ownSide
            }
            BubbleTextColumn {
                id: captionColumn
                x: 12
                y: 10
                bubble: root.bubble
                ownSide: root.ownSide
                maxWidth: (root.bubble.groupsCaption ? mediaWrap.width : root.maxBubbleWidth) - 24
                metaWidth: root.bubble.showMeta && !root.bubble.hasReactions ? captionMeta.implicitWidth + 6 : 0
            }
            BubbleMeta {
                id: captionMeta
                visible: root.bubble.showMeta
                bubble: root.bubble
                metaColor: root.ownSide ? Qt.rgba(1, 1, 1, 0.72) : colors.incomingMeta
                x: parent.width - 12 - implicitWidth + 2
                y: parent.height - 10 - height + 1
            }
        }
    }

    Component {
        id: mediaContent
        Item {
            readonly property bool ownMeta: root.bubble.kind === "photo" || root.bubble.kind === "video"
            width: media.width
            height: media.height
            Loader {
                active: root.bubble.kind === "dice" || root.bubble.groupsCaption
                anchors.fill: parent
                sourceComponent: BubbleGlass {
                    ownSide: root.ownSide
                }
            }
            BubbleMedia {
                id: media
                bubble: root.bubble
                ownSide: root.ownSide
                layoutWidth: root.layoutWidth
                squareCorners: root.bubble.groupsCaption
                onOpenImage: root.openImage()
                onPlayVideo: root.playVideo()
                onOpenSticker: root.openSticker()
                onCancelUpload: root.cancelUpload()
            }
            Loader {
                active: parent.ownMeta && root.bubble.hasReactions && !root.bubble.hasCaption
                x: 6
                y: parent.height - height - 6
                sourceComponent: BubbleReactions {
                    bubble: root.bubble
                    ownSide: root.ownSide
                }
            }
            Loader {
                active: parent.ownMeta && root.bubble.showMeta && !root.bubble.hasCaption
                x: parent.width - width - 6
                y: parent.height - height - 6
                sourceComponent: Rectangle {
                    objectName: "mediaMetaPill"
                    width: mediaMeta.implicitWidth + 12
                    height: 20
                    radius: 10
                    color: Qt.rgba(0, 0, 0, 0.45)
                    BubbleMeta {
                        id: mediaMeta
                        anchors.centerIn: parent
                        bubble: root.bubble
                        metaColor: "white"
                    }
                }
            }
        }
    }
}
