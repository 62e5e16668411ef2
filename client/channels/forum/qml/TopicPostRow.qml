import QtQuick
import QtQuick.Window
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Bubbles
import Vesk.Chat.Media

// One root post of a forum's feed: the author line, the body (text, image with the other
// reactions under it, file card, inline buttons, 10 apart) and the like, comment and share
// controls.
Item {
    id: row
    required property var messageId
    required property string author
    required property var avatarFileId
    required property string dateLabel
    required property string text
    required property var richText
    required property bool hasImage
    required property var imageFileId
    required property var imageThumbnailId
    required property var imageMiniThumb
    required property real imageRatio
    required property bool hasDocument
    required property string fileName
    required property var fileSize
    required property var documentFileId
    required property bool documentDownloaded
    required property string fileCaption
    required property var buttons
    required property var likeCount
    required property var commentCount
    required property var reactionChips
    required property bool hasContent
    signal likeTapped()
    signal reactionMenuRequested()
    signal commentsTapped()
    signal shareTapped()
    signal buttonTapped(int buttonRow, int buttonColumn)

    objectName: "topicPostRow_" + messageId
    implicitHeight: column.implicitHeight + 24

    Column {
        id: column
        x: 14
        y: 12
        width: row.width - 28
        spacing: 10

        Row {
            spacing: 10
            PhotoAvatar {
                size: 36
                name: row.author
                fileId: row.avatarFileId
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    objectName: "topicPostAuthor"
                    width: column.width - 46
                    text: row.author
                    elide: Text.ElideRight
                    font: AppTextStyle.live.bodyFont(600)
                    color: AppColors.textPrimary
                    textFormat: Text.PlainText
                }
                Text {
                    text: row.dateLabel
                    font: AppTextStyle.live.footnoteFont()
                    color: AppColors.textSecondary
                    textFormat: Text.PlainText
                }
            }
        }

        Loader {
            active: row.richText !== null && row.text !== "" && !row.hasDocument
            visible: active
            width: column.width
            sourceComponent: TelegramRichText {
                objectName: "topicPostText"
                content: row.richText
                pixelSize: 16
                lineHeight: 1.35
            }
        }

        Loader {
            active: row.hasImage
            visible: active
            width: column.width
            height: active ? Math.round(column.width * row.imageRatio) : 0
            sourceComponent: TDImage {
                objectName: "topicPostImage"
                fileId: row.imageFileId
                thumbnailId: row.imageThumbnailId
                miniThumbnail: row.imageMiniThumb
                borderRadius: 8
                cacheWidth: Math.round(width * Screen.devicePixelRatio)
                cacheHeight: Math.round(height * Screen.devicePixelRatio)
            }
        }

        Loader {
            active: row.hasImage && row.reactionChips.length > 0
            visible: active
            width: column.width
            sourceComponent: Flow {
                objectName: "topicPostChips"
                spacing: 6
                Repeater {
                    model: row.reactionChips
                    delegate: Rectangle {
                        required property string modelData
                        width: chip.implicitWidth + 16
                        height: 26
                        radius: 13
                        color: AppColors.fill
                        Text {
                            id: chip
                            anchors.centerIn: parent
                            text: parent.modelData
                            font: AppTextStyle.live.footnoteFont()
                            color: AppColors.textPrimary
                            textFormat: Text.PlainText
                        }
                    }
                }
            }
        }

        Loader {
            active: row.hasDocument
            visible: active
            width: column.width
            sourceComponent: Rectangle {
                objectName: "topicPostFile"
                height: fileColumn.implicitHeight + 20
                radius: 10
                color: "transparent"
                border.width: 1
                border.color: AppColors.separator
                Column {
                    id: fileColumn
                    x: 10
                    y: 10
                    width: parent.width - 20
                    spacing: 8
                    DocumentFileRow {
                        id: fileRow
                        width: parent.width
                        compact: true
                        rowState: DocumentFileRowState {
                            fileId: row.documentFileId
                            fileName: row.fileName
                            fileSize: row.fileSize
                            downloaded: row.documentDownloaded
                            context: fileRow
                        }
                    }
                    Rectangle {
                        visible: row.fileCaption !== ""
                        width: parent.width
                        height: 1
                        color: AppColors.separator
                    }
                    Text {
                        visible: row.fileCaption !== ""
                        width: parent.width
                        text: row.fileCaption
                        wrapMode: Text.Wrap
                        lineHeight: 1.35
                        font.pixelSize: 14
                        color: AppColors.textPrimary
                        textFormat: Text.PlainText
                    }
                }
            }
        }

        Loader {
            active: row.buttons.length > 0
            visible: active
            width: column.width
            sourceComponent: Column {
                spacing: 6
                Repeater {
                    model: row.buttons
                    delegate: Row {
                        id: buttonRow
                        required property var modelData
                        width: column.width
                        spacing: 6
                        Repeater {
                            model: buttonRow.modelData
                            delegate: Hoverable {
                                id: buttonCell
                                required property var modelData
                                objectName: "topicPostButton_" + modelData.row + "_" + modelData.column
                                width: (buttonRow.width - 6 * (buttonRow.modelData.length - 1)) / buttonRow.modelData.length
                                height: 36
                                radius: 8
                                onTapped: row.buttonTapped(modelData.row, modelData.column)
                                Rectangle {
                                    anchors.fill: parent
                                    radius: 8
                                    color: AppColors.fill
                                }
                                Text {
                                    anchors.fill: parent
                                    anchors.margins: 6
                                    text: buttonCell.modelData.text
                                    elide: Text.ElideRight
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                    font: AppTextStyle.live.footnoteFont(500)
                                    color: AppTheme.brand
                                    textFormat: Text.PlainText
                                }
                            }
                        }
                    }
                }
            }
        }

        Row {
            anchors.right: parent.right
            spacing: 18
            TopicActionButton {
                objectName: "topicPostLike"
                icon: "heart"
                label: String(row.likeCount)
                onTapped: row.likeTapped()
                onLongPressed: row.reactionMenuRequested()
            }
            TopicActionButton {
                objectName: "topicPostComments"
                icon: "comment"
                label: row.commentCount > 0 ? String(row.commentCount) : ""
                onTapped: row.commentsTapped()
                onLongPressed: row.commentsTapped()
            }
            TopicActionButton {
                objectName: "topicPostShare"
                icon: "share"
                onTapped: row.shareTapped()
                onLongPressed: row.shareTapped()
            }
        }
    }
}
