import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Bubbles
import Vesk.Channels
import Vesk.L10n as L10n

// One channel post with its comment thread: the post row, the comments with their replies
// and like columns, and the reply bar that answers the post or a comment.
Item {
    id: root
    objectName: "channelPostDetailView"
    property StackView navigator: null
    // The page's model; one made by the feed, or null for a post opened by its address.
    property ChannelPostDetailModel detail: null
    property bool showBack: true
    // The feed that opened the page, whose signals reach the openers; null: the page's own.
    property var feed: null
    property var chatId: 0
    property var messageId: 0

    signal openImages(var viewerArguments)
    signal playVideo(var playerArguments)
    signal openChat(var chatArguments)
    signal forward(var chatId, var messageId)

    readonly property ChannelPostDetailModel model: detail ? detail : own
    ChannelPostDetailModel {
        id: own
    }
    Binding {
        target: root.model
        property: "page"
        value: root
    }
    Binding {
        target: root.model
        property: "mediaWidth"
        value: Math.max(120, root.width - 28)
    }
    Connections {
        target: root.model
        function onReplySent() { field.text = "" }
    }
    Component.onCompleted: {
        if (root.detail)
            root.detail.start()
        else
            own.openMessage(root.chatId, root.messageId)
    }
    Component.onDestruction: root.model.stop()

    function relay(name, args) {
        const to = root.feed ? root.feed : root
        to[name](args)
    }

    Rectangle {
        anchors.fill: parent
        color: AppColors.background
    }

    NavHeader {
        id: header
        z: 2
        width: parent.width
        title: L10n.Strings.tr("momentsDetails")
        navigator: root.navigator
        autoBack: root.showBack
    }

    ListView {
        id: comments
        objectName: "postDetailComments"
        anchors.fill: parent
        anchors.topMargin: header.height
        anchors.bottomMargin: bar.visible ? bar.height : 0
        clip: true
        model: root.model.comments
        ScrollBar.vertical: DesktopScrollBar {}
        header: Column {
            width: comments.width
            Repeater {
                model: root.model
                delegate: ChannelPostRow {
                    list: root.model
                    width: comments.width
                    tappable: false
                    onLiked: root.model.likePost()
                    onForwardRequested: {
                        if (root.feed)
                            root.feed.forward(chatId, messageId)
                        else
                            root.forward(chatId, messageId)
                    }
                    onMediaTapped: tile => {
                        const target = root.model.mediaTarget(index, tile)
                        if (target.kind === "video")
                            root.relay("playVideo", target.arguments)
                        else if (target.kind === "images")
                            root.relay("openImages", target.arguments)
                    }
                    onOriginalRequested: root.relay("openChat", [chatId, channelTitle, messageId])
                    onReplyRequested: {
                        root.model.beginReply(-1)
                        field.forceActiveFocus()
                    }
                }
            }
            Rectangle {
                x: 14
                width: parent.width - 14
                height: 1
                color: AppColors.separator
            }
            Item {
                width: parent.width
                height: root.model.showsSpinner || root.model.showsNoComments || root.model.postDeleted ? 120 : 14
                Spinner {
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    visible: root.model.showsSpinner
                }
                Text {
                    objectName: "postDetailNoComments"
                    anchors.centerIn: parent
                    visible: !root.model.showsSpinner && (root.model.showsNoComments || root.model.postDeleted)
                    text: L10n.Strings.tr(root.model.postDeleted ? "momentsPostDeleted" : "momentsNoComments")
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    color: AppColors.textSecondary
                }
            }
        }
        footer: Item { width: 1; height: 96 }
        delegate: Item {
            id: tile
            objectName: "postDetailComment"
            required property int index
            required property var messageId
            required property string authorName
            required property var authorPhotoId
            required property string dateText
            required property string commentText
            required property bool isReply
            required property string replyPrefix
            required property string likeCount
            required property bool endsGroup
            width: comments.width
            height: body.height + (isReply ? 10 : 0) + (endsGroup ? 14 : 6)
            TelegramRichTextModel {
                id: text
            }
            function fill() { root.model.fillCommentText(tile.index, text) }
            onCommentTextChanged: fill()
            onIndexChanged: fill()
            Component.onCompleted: fill()
            TapHandler {
                onTapped: {
                    root.model.beginReply(tile.index)
                    field.forceActiveFocus()
                }
            }
            Item {
                id: body
                x: 14 + (tile.isReply ? 52 : 0)
                y: tile.isReply ? 10 : 0
                width: tile.width - x - 14
                height: Math.max(avatar.height, lines.height)
                PhotoAvatar {
                    id: avatar
                    size: tile.isReply ? 30 : 38
                    name: tile.authorName
                    fileId: tile.authorPhotoId
                }
                Column {
                    id: lines
                    anchors.left: avatar.right
                    anchors.leftMargin: 10
                    anchors.right: like.left
                    spacing: 2
                    Row {
                        spacing: 8
                        Text {
                            text: tile.authorName
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 14
                            font.bold: true
                            color: AppColors.textPrimary
                        }
                        Text {
                            text: tile.dateText
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: AppColors.textSecondary
                        }
                    }
                    Text {
                        visible: tile.replyPrefix !== ""
                        text: tile.replyPrefix
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        color: AppColors.textSecondary
                    }
                    TelegramRichText {
                        width: parent.width
                        content: text
                        pixelSize: 14
                    }
                }
                DesktopClickable {
                    id: like
                    objectName: "postDetailLike"
                    anchors.right: parent.right
                    width: 34
                    height: 40
                    radius: 8
                    onTapped: root.model.likeComment(tile.index)
                    Column {
                        anchors.centerIn: parent
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "👍"
                            textFormat: Text.PlainText
                            font.pixelSize: 15
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: tile.likeCount !== ""
                            text: tile.likeCount
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            color: AppColors.textSecondary
                        }
                    }
                }
            }
        }
    }

    FrostedBar {
        id: bar
        objectName: "postDetailReplyBar"
        visible: root.model.showsReplyBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: (root.model.replyBanner !== "" ? 30 : 0) + 60
        Item {
            visible: root.model.replyBanner !== ""
            x: 14
            width: parent.width - 28
            height: 30
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 30
                text: root.model.replyBanner
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 13
                color: AppColors.textSecondary
            }
            DesktopClickable {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 24
                radius: 12
                onTapped: root.model.cancelReply()
                AppIcon {
                    anchors.centerIn: parent
                    icon: "close"
                    size: 14
                    color: AppColors.textSecondary
                }
            }
        }
        PhotoAvatar {
            id: mine
            x: 14
            y: parent.height - 46
            size: 28
            name: root.model.myName
            fileId: root.model.myPhotoId
        }
        Rectangle {
            anchors.left: mine.right
            anchors.leftMargin: 10
            anchors.right: send.left
            anchors.rightMargin: 8
            y: parent.height - 52
            height: 40
            radius: 10
            color: AppColors.fill
            TextArea {
                id: field
                objectName: "postDetailReplyField"
                anchors.fill: parent
                placeholderText: root.model.replyHint
                font.pixelSize: 15
                wrapMode: TextEdit.Wrap
                color: AppColors.textPrimary
                background: null
                Keys.onReturnPressed: event => {
                    if (event.modifiers & Qt.ShiftModifier) {
                        event.accepted = false
                        return
                    }
                    root.model.sendReply(text)
                }
            }
        }
        DesktopClickable {
            id: send
            objectName: "postDetailSend"
            anchors.right: parent.right
            anchors.rightMargin: 10
            y: parent.height - 50
            width: 36
            height: 36
            radius: 18
            opacity: root.model.sending ? 0.45 : 1
            onTapped: root.model.sendReply(field.text)
            AppIcon {
                anchors.centerIn: parent
                icon: "forward"
                size: 22
                color: AppTheme.brand
            }
        }
    }
}
