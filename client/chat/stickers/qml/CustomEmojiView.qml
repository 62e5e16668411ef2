import QtQuick
import Vesk.Chat.Stickers

// One custom emoji by id in a square box: animated, video or still, as the centre
// resolves it; an empty box until then. Emoji that take the text colour are tinted.
Item {
    id: root
    // The id as decimal text: a number in QML cannot hold every 64-bit id.
    property alias customEmojiKey: state.customEmojiKey
    property real size: 20
    // Tint for emoji drawn in the surrounding text's colour; transparent for none.
    property color color: "transparent"
    // The players paint in the tint themselves, so that an animation goes on under it.
    readonly property color tint: state.needsRepainting && root.color.a > 0 ? root.color : "transparent"

    width: size
    height: size
    implicitWidth: size
    implicitHeight: size

    CustomEmojiState {
        id: state
        size: root.size
    }

    Item {
        id: content
        anchors.fill: parent

        AnimatedStickerView {
            id: animated
            objectName: "customEmojiAnimated"
            anchors.fill: parent
            visible: state.player === 1 && !failed
            fileId: state.player === 1 ? state.fileId : 0
            frameRateLimit: 30
            tint: root.tint
        }
        VideoStickerView {
            id: video
            anchors.fill: parent
            visible: state.player === 2 && playing
            fileId: state.player === 2 ? state.fileId : 0
            tint: root.tint
        }
        DecodedFileImage {
            objectName: "customEmojiStill"
            anchors.fill: parent
            cover: false
            visible: state.player === 3 || (state.player === 1 && animated.failed) || (state.player === 2 && !video.playing)
            fileId: state.player === 3 ? state.fileId : state.thumbnailId
            tint: root.tint
        }
    }
}
