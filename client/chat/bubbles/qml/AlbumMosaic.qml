import QtQuick
import Vesk.Theme
import Vesk.Chat.Stickers

// The photos and videos of one album as a mosaic, own side on the right.
Item {
    id: root
    // MessageBubbleModel objects, in album order.
    property var bubbles: []
    // A BubbleAlbumLayout.
    property var layout
    property bool ownSide: bubbles.length > 0 && bubbles[0].ownSide
    signal openImage(int index)

    implicitHeight: (layout ? layout.height : 0) + 14
    height: implicitHeight

    Item {
        id: mosaic
        objectName: "albumMosaic"
        y: 7
        x: root.ownSide ? root.width - width - 58 : 58
        width: root.layout ? root.layout.width : 0
        height: root.layout ? root.layout.height : 0

        Repeater {
            model: root.layout ? root.layout.cells : []
            delegate: Item {
                id: cell
                objectName: "albumCell"
                required property var modelData
                required property int index
                readonly property var bubble: root.bubbles[index]
                x: modelData.x
                y: modelData.y
                width: modelData.width
                height: modelData.height
                Rectangle {
                    anchors.fill: parent
                    radius: 6
                    color: AppColors.groupedBackground
                }
                DecodedFileImage {
                    anchors.fill: parent
                    cornerRadius: 6
                    fileId: cell.bubble && cell.bubble.imageFileId !== "" ? Number(cell.bubble.imageFileId) : 0
                    miniThumbnail: cell.bubble ? cell.bubble.imageMiniThumbnail : ""
                }
                TapHandler {
                    onTapped: root.openImage(cell.index)
                }
            }
        }
    }
}
