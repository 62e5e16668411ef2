import QtQuick
import Vesk.Theme

// A non-text content with its meta and reaction chips floating over its lower edge; the
// content is padded below when chips are shown.
Item {
    id: root
    BubblePalette {
        id: colors
    }
    required property var bubble
    property bool ownSide: false
    // The content, drawn first.
    property Component content
    readonly property Item contentItem: loader.item

    width: loader.width
    height: loader.height + (bubble.floatsMeta ? bubble.floatBottomPadding : 0)

    Loader {
        id: loader
        sourceComponent: root.content
    }
    Loader {
        active: root.bubble.floatsMeta && root.bubble.floatChips
        x: 8
        y: root.height - height - 6
        sourceComponent: BubbleReactions {
            bubble: root.bubble
            ownSide: root.ownSide
        }
    }
    Loader {
        active: root.bubble.floatsMeta && root.bubble.floatMeta
        x: root.width - width - 6
        y: root.height - height - 6
        sourceComponent: Rectangle {
            objectName: "floatingMeta"
            width: floatMeta.implicitWidth + (root.bubble.floatMetaPill ? 12 : 0)
            height: 20
            radius: 10
            color: root.bubble.floatMetaPill ? Qt.rgba(0, 0, 0, 0.45) : "transparent"
            BubbleMeta {
                id: floatMeta
                anchors.centerIn: parent
                bubble: root.bubble
                metaColor: root.bubble.floatMetaPill ? "white" : root.ownSide ? Qt.rgba(1, 1, 1, 0.72) : colors.incomingMeta
            }
        }
    }
}
