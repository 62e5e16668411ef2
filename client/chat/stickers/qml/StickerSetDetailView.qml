import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Chat.Stickers

// One sticker set: a card with its first sticker, title, count and the add or remove
// button, and the grid of its stickers.
EscDismissible {
    id: root
    property StackView navigator: null
    // The set id as decimal text.
    property string setId: ""

    objectName: "stickerSetDetail"
    autofocusOnShow: true
    onDismissed: if (navigator && navigator.depth > 1) navigator.pop()

    StickerSetDetailState {
        id: detail
        setId: root.setId
        context: root
    }

    Rectangle {
        anchors.fill: parent
        color: AppColors.groupedBackground
    }

    Item {
        id: header
        width: parent.width
        height: 52
        Text {
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: L10n.Strings.tr("stickerSetDetailTitle")
            color: AppColors.textPrimary
            font.pixelSize: 17
        }
        Item {
            objectName: "stickerSetBack"
            width: 24 + 28
            height: parent.height
            AppIcon {
                anchors.centerIn: parent
                icon: "back"
                size: 24
                color: AppColors.textPrimary
            }
            TapHandler {
                onTapped: if (root.navigator && root.navigator.depth > 1) root.navigator.pop()
            }
        }
    }

    Spinner {
        objectName: "stickerSetSpinner"
        visible: detail.loading
        width: 26
        height: 26
        anchors.centerIn: parent
    }

    Flickable {
        id: list
        visible: !detail.loading
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: content.height + 32
        clip: true

        Column {
            id: content
            // A readable column on wide windows.
            width: Math.min(list.width - 32, 640)
            x: (list.width - width) / 2
            y: 16
            spacing: 18

            Rectangle {
                objectName: "stickerSetCard"
                width: parent.width
                height: Math.max(56, cardTexts.implicitHeight) + 28
                radius: 14
                color: AppColors.card

                StickerPreview {
                    id: first
                    x: 14
                    width: 56
                    height: 56
                    anchors.verticalCenter: parent.verticalCenter
                    visible: detail.stickerCount > 0
                    radius: 8
                    fileId: visible ? detail.stickers[0].fileId : 0
                    thumbnailId: visible ? detail.stickers[0].thumbnailId : 0
                    isTgs: visible && detail.stickers[0].isTgs
                    isWebm: visible && detail.stickers[0].isWebm
                }
                Column {
                    id: cardTexts
                    anchors.left: parent.left
                    anchors.leftMargin: 14 + (first.visible ? 56 + 14 : 0)
                    anchors.right: button.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Text {
                        objectName: "stickerSetCardTitle"
                        width: parent.width
                        textFormat: Text.PlainText
                        text: detail.title
                        color: AppColors.textPrimary
                        font.pixelSize: 16
                        font.weight: 600
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "stickerSetCount"
                        textFormat: Text.PlainText
                        text: detail.countText
                        color: AppColors.textSecondary
                        font.pixelSize: 13
                    }
                }
                Rectangle {
                    id: button
                    objectName: "stickerSetToggle"
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    height: 34
                    width: Math.max(72, label.implicitWidth + 32)
                    radius: 17
                    opacity: detail.loadFailed ? 0.45 : 1
                    color: detail.installed ? AppColors.glass : AppTheme.brand
                    Rectangle {
                        anchors.fill: parent
                        radius: parent.radius
                        visible: !detail.installed
                        gradient: Gradient {
                            GradientStop { position: 0; color: AppTheme.brandGradientTop }
                            GradientStop { position: 1; color: AppTheme.brandGradientBottom }
                        }
                    }
                    Text {
                        id: label
                        anchors.centerIn: parent
                        visible: !detail.busy
                        textFormat: Text.PlainText
                        text: detail.installed ? L10n.Strings.tr("chatInfoRemove") : L10n.Strings.tr("imageEditAdd")
                        color: detail.installed ? AppColors.textSecondary : "white"
                        font.pixelSize: 14
                        font.weight: 600
                    }
                    Spinner {
                        anchors.centerIn: parent
                        visible: detail.busy
                        width: 16
                        height: 16
                        color: "white"
                    }
                    TapHandler {
                        onTapped: detail.toggle()
                    }
                }
            }

            Grid {
                id: grid
                objectName: "stickerSetGrid"
                columns: 4
                spacing: 10
                readonly property real cell: (content.width - 30) / 4
                Repeater {
                    model: detail.stickers
                    StickerPreview {
                        required property var modelData
                        objectName: "stickerSetCell"
                        width: grid.cell
                        height: grid.cell
                        radius: 6
                        fileId: modelData.fileId
                        thumbnailId: modelData.thumbnailId
                        isTgs: modelData.isTgs
                        isWebm: modelData.isWebm
                    }
                }
            }
        }
    }
}
