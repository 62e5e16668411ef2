import QtQuick
import Vesk.Theme

// A photo or video with its own meta and chips, and its caption under it or inside one bubble.
Column {
    id: root
    BubblePalette {
        id: colors
    }
    required property var bubble
    // The bubble's BubbleMediaPart.
    readonly property var part: bubble.content
    property bool ownSide: false
    property real maxBubbleWidth: 300
    property real layoutWidth: 400
    signal openImage()
    signal playVideo()
    signal cancelUpload()

    spacing: root.part.groupsCaption ? 0 : 4
    BubbleFloatingMeta {
        id: mediaWrap
        bubble: root.bubble
        ownSide: root.ownSide
        content: mediaContent
    }
    Loader {
        active: root.part.hasCaption
        visible: active
        anchors.right: root.ownSide ? parent.right : undefined
        sourceComponent: Item {
            width: root.part.groupsCaption ? mediaWrap.width : captionColumn.width + 24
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
                maxWidth: (root.part.groupsCaption ? mediaWrap.width : root.maxBubbleWidth) - 24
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
            width: media.width
            height: media.height
            Loader {
                active: root.part.groupsCaption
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
                squareCorners: root.part.groupsCaption
                onOpenImage: root.openImage()
                onPlayVideo: root.playVideo()
                onCancelUpload: root.cancelUpload()
            }
            Loader {
                active: root.bubble.hasReactions && !root.part.hasCaption
                x: 6
                y: parent.height - height - 6
                sourceComponent: BubbleReactions {
                    bubble: root.bubble
                    ownSide: root.ownSide
                }
            }
            Loader {
                active: root.bubble.showMeta && !root.part.hasCaption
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
