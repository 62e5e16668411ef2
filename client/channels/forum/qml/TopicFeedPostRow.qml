import QtQuick
import QtQuick.Window
import Vesk.Theme
import Vesk.Components

// One post of the feed across forums: the forum and topic header, the post's body (up to six
// lines of text, its picture, its file and its buttons) and the date with the counts. The
// whole row opens the topic.
DesktopClickable {
    id: row
    required property int index
    required property var chatId
    required property var messageId
    required property string chatTitle
    required property string topicName
    required property var chatPhotoFileId
    required property string text
    required property bool hasImage
    required property var imageFileId
    required property var imageThumbnailId
    required property var imageMiniThumb
    required property real imageRatio
    required property bool hasDocument
    required property string fileName
    required property var buttonTexts
    required property bool hasContent
    required property string dateLabel
    required property string reactionLabel
    required property string commentLabel
    signal opened(int index)

    objectName: "topicFeedRow_" + chatId + "_" + messageId
    implicitHeight: column.implicitHeight + 24
    onTapped: row.opened(row.index)

    // A wide window keeps the post at a readable width, centred.
    Column {
        id: column
        x: Math.round((row.width - width) / 2)
        y: 12
        width: Math.min(row.width - 32, 720)
        spacing: 10

        Row {
            spacing: 10
            PhotoAvatar {
                size: 42
                rounded: true
                name: row.chatTitle
                fileId: row.chatPhotoFileId
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: column.width - 52
                spacing: 2
                Text {
                    objectName: "topicFeedTopic"
                    width: parent.width
                    text: row.topicName
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: AppTextStyle.live.bodyFont(600)
                    color: AppColors.textPrimary
                    textFormat: Text.PlainText
                }
                Text {
                    objectName: "topicFeedForum"
                    width: parent.width
                    text: "# " + row.chatTitle
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: AppTextStyle.live.footnoteFont()
                    color: AppColors.textSecondary
                    textFormat: Text.PlainText
                }
            }
        }

        Text {
            objectName: "topicFeedText"
            visible: row.hasContent && row.text !== ""
            width: column.width
            text: row.text
            wrapMode: Text.Wrap
            maximumLineCount: 6
            elide: Text.ElideRight
            lineHeight: 1.35
            font.pixelSize: 17
            color: AppColors.textPrimary
            textFormat: Text.PlainText
        }

        Loader {
            active: row.hasImage
            visible: active
            width: column.width
            height: active ? Math.round(Math.min(column.width, 520) * row.imageRatio) : 0
            sourceComponent: TDImage {
                objectName: "topicFeedImage"
                width: Math.min(column.width, 520)
                height: parent ? parent.height : 0
                fileId: row.imageFileId
                thumbnailId: row.imageThumbnailId
                miniThumbnail: row.imageMiniThumb
                borderRadius: 8
                cacheWidth: Math.round(width * Screen.devicePixelRatio)
                cacheHeight: Math.round(height * Screen.devicePixelRatio)
            }
        }

        Rectangle {
            objectName: "topicFeedFile"
            visible: row.hasDocument
            width: Math.min(column.width, 420)
            height: visible ? 44 : 0
            radius: 10
            color: "transparent"
            border.width: 1
            border.color: AppColors.separator
            AppIcon {
                id: fileIcon
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                icon: "file"
                size: 22
                color: AppTheme.brand
            }
            Text {
                anchors.left: fileIcon.right
                anchors.leftMargin: 8
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: row.fileName
                elide: Text.ElideMiddle
                font: AppTextStyle.live.footnoteFont(500)
                color: AppColors.textPrimary
                textFormat: Text.PlainText
            }
        }

        Flow {
            visible: row.buttonTexts.length > 0
            width: column.width
            spacing: 6
            Repeater {
                model: row.buttonTexts
                delegate: Rectangle {
                    required property string modelData
                    width: Math.min(column.width, label.implicitWidth + 24)
                    height: 30
                    radius: 8
                    color: AppColors.fill
                    Text {
                        id: label
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, column.width - 24)
                        text: parent.modelData
                        elide: Text.ElideRight
                        font: AppTextStyle.live.footnoteFont(500)
                        color: AppTheme.brand
                        textFormat: Text.PlainText
                    }
                }
            }
        }

        Item {
            objectName: "topicFeedStats"
            width: column.width
            height: 22
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: row.dateLabel
                font: AppTextStyle.live.footnoteFont()
                color: AppColors.textSecondary
                textFormat: Text.PlainText
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 16
                Row {
                    spacing: 4
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\u2661"
                        font.pixelSize: 17
                        color: AppColors.textSecondary
                        textFormat: Text.PlainText
                    }
                    Text {
                        objectName: "topicFeedReactions"
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.reactionLabel
                        font: AppTextStyle.live.footnoteFont()
                        color: AppColors.textSecondary
                        textFormat: Text.PlainText
                    }
                }
                Row {
                    spacing: 4
                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "comment"
                        size: 17
                        color: AppColors.textSecondary
                    }
                    Text {
                        objectName: "topicFeedComments"
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.commentLabel
                        font: AppTextStyle.live.footnoteFont()
                        color: AppColors.textSecondary
                        textFormat: Text.PlainText
                    }
                }
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "share"
                    size: 17
                    color: AppColors.textSecondary
                }
            }
        }
    }
}
