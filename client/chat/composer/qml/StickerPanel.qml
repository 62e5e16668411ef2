import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Composer
import Vesk.Chat.Stickers

// The sticker panel: the shown pack's stickers in 4 columns above, the pack tabs below.
Item {
    id: root
    required property ComposerViewModel vm
    readonly property StickerPanelModel panel: vm.stickerPanel

    implicitHeight: 286
    height: visible ? implicitHeight : 0
    // The stickers are built when the panel first shows, not with every conversation.
    property bool opened: false
    onVisibleChanged: if (visible) opened = true
    Component.onCompleted: if (visible) opened = true

    Text {
        objectName: "stickerPanelStatus"
        anchors.centerIn: grid
        visible: root.panel.statusText.length > 0
        textFormat: Text.PlainText
        text: root.panel.statusText
        font.pixelSize: AppTextStyle.live.pixelSize(14)
        color: AppColors.textSecondary
    }

    BusyIndicator {
        anchors.centerIn: grid
        visible: root.panel.packLoading
        running: visible && WindowScene.seen
        width: 28
        height: 28
    }

    GridView {
        id: grid
        objectName: "stickerGrid"
        x: 8
        width: root.width - 16
        height: root.height - strip.height
        clip: true
        cellWidth: Math.floor(width / 4)
        cellHeight: cellWidth
        model: root.opened ? root.panel : null
        reuseItems: true
        ScrollBar.vertical: ScrollBar {}
        delegate: AbstractButton {
            required property int index
            required property var fileId
            required property var thumbnailFileId
            required property string emoji
            required property bool isTgs
            required property bool isWebm
            objectName: "stickerCell"
            padding: 6
            width: grid.cellWidth
            height: grid.cellHeight
            hoverEnabled: true
            background: Rectangle {
                radius: 6
                color: parent.hovered ? AppColors.hover : "transparent"
            }
            contentItem: StickerPreview {
                objectName: "stickerCellPreview"
                fileId: parent.fileId
                thumbnailId: parent.thumbnailFileId
                isTgs: parent.isTgs
                isWebm: parent.isWebm
                radius: 6
            }
            onClicked: root.vm.sendSticker(index)
        }
    }

    Rectangle {
        width: root.width
        height: 0.5
        y: strip.y
        color: AppColors.separator
    }

    ListView {
        id: strip
        objectName: "stickerTabStrip"
        orientation: ListView.Horizontal
        y: root.height - height
        x: 4
        width: root.width - 8
        height: 50
        clip: true
        model: root.opened ? root.panel.tabs : []
        delegate: AbstractButton {
            required property var modelData
            width: 44
            height: 44
            y: 3
            readonly property bool selected: root.panel.shownPackId === modelData.id
            background: Rectangle {
                radius: 10
                color: parent.selected ? AppColors.selection : "transparent"
            }
            contentItem: Item {
                Text {
                    anchors.centerIn: parent
                    visible: parent.parent.modelData.isRecent || parent.parent.modelData.coverFileId === 0
                    textFormat: Text.PlainText
                    text: parent.parent.modelData.isRecent ? "🕘" : parent.parent.modelData.glyph
                    font.pixelSize: 20
                    color: parent.parent.selected ? AppColors.accent : AppColors.textPrimary
                }
                StickerPreview {
                    objectName: "stickerTabCover"
                    anchors.centerIn: parent
                    width: 28
                    height: 28
                    visible: !parent.parent.modelData.isRecent && parent.parent.modelData.coverFileId !== 0
                    fileId: visible ? parent.parent.modelData.coverFileId : 0
                    thumbnailId: visible ? parent.parent.modelData.coverThumbnailId : 0
                    isTgs: parent.parent.modelData.coverIsTgs
                    isWebm: parent.parent.modelData.coverIsWebm
                    radius: 4
                }
            }
            onClicked: root.panel.choosePack(modelData.id)
        }
    }
}
