import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Bubbles
import Vesk.Channels
import Vesk.L10n as L10n

// One post of the feed, its search or the top of its detail: the channel, the author and
// date, the text, the quoted post, the media tiles, the like line with its buttons, the inline
// comments and the pill that starts a comment. The flags switch the interactive parts.
Item {
    id: root
    objectName: "channelPostRow"
    required property int index
    required property var chatId
    required property var messageId
    required property string channelTitle
    required property var channelPhotoId
    required property string authorName
    required property var authorPhotoId
    required property string dateText
    required property string postText
    required property string quoteSender
    required property string quoteText
    required property var tiles
    required property real mosaicHeight
    required property string likeText
    required property bool canComment
    required property bool canReply
    required property var inlineComments
    required property string commentCountText
    required property bool showMore
    // The model the row belongs to: its texts and media targets.
    required property ChannelPostListModel list
    property bool tappable: true
    property bool showQuickReply: false
    property bool showInlineComments: false
    property string viewerName: ""
    property var viewerPhotoId: 0

    signal opened()
    signal replyRequested()
    signal liked()
    signal forwardRequested()
    signal mediaTapped(int tile)
    signal commentOpened(var chatId, var messageId)
    signal originalRequested()

    readonly property color quoteFill: ThemeController.dark ? Qt.rgba(0, 0, 0, 0.88) : Qt.rgba(0.91, 0.91, 0.93, 0.88)
    width: ListView.view ? ListView.view.width : 400
    height: column.height + 24

    // Under the row's content: the buttons, tiles and pill above it take their own taps.
    MouseArea {
        anchors.fill: parent
        enabled: root.tappable
        onClicked: root.opened()
    }

    TelegramRichTextModel {
        id: content
    }
    function fill() { root.list.fillText(root.index, content) }
    onPostTextChanged: fill()
    onIndexChanged: fill()
    Component.onCompleted: fill()

    Column {
        id: column
        x: 14
        y: 12
        width: root.width - 28
        spacing: 8

        // The channel, the author and the date.
        Item {
            width: parent.width
            height: 48
            PhotoAvatar {
                id: avatar
                size: 48
                rounded: true
                name: root.channelTitle
                fileId: root.channelPhotoId
            }
            Column {
                anchors.left: avatar.right
                anchors.leftMargin: 10
                anchors.right: more.left
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Text {
                    objectName: "postChannelTitle"
                    width: parent.width
                    text: root.channelTitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: AppColors.accent
                }
                Row {
                    spacing: 6
                    PhotoAvatar {
                        visible: root.authorName !== ""
                        size: 16
                        name: root.authorName
                        fileId: root.authorPhotoId
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        objectName: "postAuthor"
                        visible: root.authorName !== ""
                        text: root.authorName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 13
                        color: AppColors.textPrimary
                    }
                    Text {
                        text: root.dateText
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: AppColors.textSecondary
                    }
                }
            }
            DesktopClickable {
                id: more
                objectName: "postMenuButton"
                anchors.right: parent.right
                anchors.top: parent.top
                width: 32
                height: 32
                radius: 16
                onTapped: menu.popup(more, 0, more.height + 4)
                AppIcon {
                    anchors.centerIn: parent
                    icon: "more"
                    size: 20
                    color: AppColors.textSecondary
                }
            }
            Menu {
                id: menu
                MenuItem {
                    objectName: "postOpenOriginal"
                    text: L10n.Strings.tr("momentsOpenOriginalMessage")
                    height: 50
                    onTriggered: root.originalRequested()
                }
            }
        }

        TelegramRichText {
            objectName: "postText"
            visible: root.postText !== ""
            width: parent.width
            content: content
            pixelSize: 15
            lineHeight: 1.35
            quoteFillColor: root.quoteFill
        }

        Rectangle {
            objectName: "postQuote"
            visible: root.quoteText !== ""
            width: parent.width
            height: quote.height + 16
            radius: 12
            color: root.quoteFill
            Text {
                id: quote
                x: 10
                y: 8
                width: parent.width - 20
                text: (root.quoteSender !== "" ? root.quoteSender + ": " : "") + root.quoteText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
                font.pixelSize: 14
                color: AppColors.textPrimary
            }
        }

        // Photos and videos, laid out as an album.
        Item {
            objectName: "postMosaic"
            visible: root.tiles.length > 0
            width: parent.width
            height: root.mosaicHeight
            Repeater {
                model: root.tiles
                delegate: Item {
                    required property int index
                    required property var modelData
                    objectName: "postTile"
                    x: modelData.x
                    y: modelData.y
                    width: modelData.width
                    height: modelData.height
                    TDImage {
                        anchors.fill: parent
                        fileId: modelData.fileId
                        miniThumbnail: modelData.miniThumbnail
                        borderRadius: 3
                        cover: true
                        cacheWidth: Math.round(width * Screen.devicePixelRatio)
                        cacheHeight: Math.round(height * Screen.devicePixelRatio)
                    }
                    Rectangle {
                        visible: modelData.video
                        anchors.centerIn: parent
                        width: 48
                        height: 48
                        radius: 24
                        color: Qt.rgba(0, 0, 0, 0.45)
                        AppIcon {
                            anchors.centerIn: parent
                            icon: "play"
                            size: 22
                            color: "white"
                        }
                    }
                    Rectangle {
                        visible: modelData.extra > 0
                        anchors.fill: parent
                        radius: 3
                        color: Qt.rgba(0, 0, 0, 0.42)
                        Text {
                            anchors.centerIn: parent
                            text: "+" + modelData.extra
                            textFormat: Text.PlainText
                            font.pixelSize: 24
                            font.bold: true
                            color: "white"
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.mediaTapped(index)
                    }
                }
            }
        }

        // The like line and the buttons.
        Item {
            width: parent.width
            height: 32
            Text {
                objectName: "postLikeText"
                anchors.left: parent.left
                anchors.right: buttons.left
                anchors.verticalCenter: parent.verticalCenter
                text: root.likeText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 13
                color: AppColors.accent
            }
            Row {
                id: buttons
                anchors.right: parent.right
                DesktopClickable {
                    objectName: "postLikeButton"
                    width: 32
                    height: 32
                    radius: 16
                    onTapped: root.liked()
                    Text {
                        anchors.centerIn: parent
                        text: "👍"
                        textFormat: Text.PlainText
                        font.pixelSize: 18
                        color: AppColors.textSecondary
                    }
                }
                DesktopClickable {
                    objectName: "postCommentButton"
                    visible: root.canComment
                    width: 32
                    height: 32
                    radius: 16
                    onTapped: root.replyRequested()
                    AppIcon {
                        anchors.centerIn: parent
                        icon: "comment"
                        size: 22
                        color: AppColors.textSecondary
                    }
                }
                DesktopClickable {
                    objectName: "postForwardButton"
                    width: 32
                    height: 32
                    radius: 16
                    onTapped: root.forwardRequested()
                    AppIcon {
                        anchors.centerIn: parent
                        icon: "share"
                        size: 22
                        color: AppColors.textSecondary
                    }
                }
            }
        }

        // The first comments, or their count until they are loaded.
        Column {
            visible: root.showInlineComments && (root.inlineComments.length > 0 || root.commentCountText !== "")
            width: parent.width
            spacing: 4
            Text {
                visible: root.inlineComments.length === 0
                text: root.commentCountText
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: AppColors.accent
            }
            Repeater {
                model: root.showInlineComments ? root.inlineComments : []
                delegate: Text {
                    required property var modelData
                    objectName: "postInlineComment"
                    width: parent.width
                    text: modelData.author + ": " + modelData.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    color: AppColors.textPrimary
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.commentOpened(modelData.chatId, modelData.messageId)
                    }
                }
            }
            Text {
                visible: root.showMore
                text: L10n.Strings.tr("momentsMore")
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: AppColors.accent
            }
        }

        // The pill that starts a comment.
        Rectangle {
            objectName: "postReplyPill"
            visible: root.showQuickReply && root.canReply
            width: parent.width
            height: 40
            radius: 12
            color: root.quoteFill
            PhotoAvatar {
                id: viewer
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                size: 26
                name: root.viewerName
                fileId: root.viewerPhotoId
            }
            Text {
                anchors.left: viewer.right
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.Strings.tr("momentsCommentPlaceholder")
                textFormat: Text.PlainText
                font.pixelSize: 14
                color: AppColors.textSecondary
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.replyRequested()
            }
        }
    }
}
