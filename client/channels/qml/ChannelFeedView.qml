import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Channels
import Vesk.L10n as L10n

// The channel feed: the header with the filter and the search, the own banner with the
// composer box, the posts, and the quick reply bar while a post is answered. The post
// detail, the search and the composer are pushed on the feed's navigator; what the posts
// open elsewhere leaves through the signals, which the shell sends to its openers.
Item {
    id: root
    objectName: "channelFeedView"
    property StackView navigator: null
    property string title: "tabMoments"
    // Shown inside a pane: no back action of its own.
    property bool embedded: false
    // When set, a post's detail goes to it, with the page it is opened from (the feed or its
    // search), instead of being pushed.
    property var onOpenDetail: null
    // The channels known before the feed's own list has them (the Moments hub's).
    property var initialChannels: undefined
    readonly property alias model: feed

    signal openImages(var viewerArguments)
    signal playVideo(var playerArguments)
    signal openChat(var chatArguments)
    signal forward(var chatId, var messageId)

    ChannelFeedModel {
        id: feed
        page: root
        mediaWidth: Math.max(120, list.width - 28)
        onReplySent: replyField.text = ""
    }
    Binding {
        target: feed
        property: "initialChannels"
        value: root.initialChannels
        when: root.initialChannels !== undefined
    }
    Component.onCompleted: feed.start()
    Component.onDestruction: feed.stop()

    Rectangle {
        anchors.fill: parent
        color: AppColors.background
    }

    // What a post's tap opens; shared with the search and the detail.
    function openMedia(rows, row, tile) {
        const target = rows.mediaTarget(row, tile)
        if (target.kind === "video")
            root.playVideo(target.arguments)
        else if (target.kind === "images")
            root.openImages(target.arguments)
    }
    function openDetail(detail) { root.openDetailFrom(root, detail) }
    function openDetailFrom(page, detail) {
        if (!detail)
            return
        if (root.onOpenDetail) {
            root.onOpenDetail(detail, page)
            return
        }
        if (root.navigator)
            root.navigator.push(detailPage, {detail: detail, showBack: true, feed: root, navigator: root.navigator})
    }
    Component {
        id: detailPage
        ChannelPostDetailView {}
    }
    Component {
        id: searchPage
        ChannelFeedSearchView {}
    }
    Component {
        id: composerPage
        ChannelPostComposerView {}
    }

    NavHeader {
        id: header
        z: 2
        width: parent.width
        title: L10n.Strings.tr(root.title)
        navigator: root.navigator
        autoBack: !root.embedded
        trailing: Row {
            spacing: 12
            DesktopClickable {
                objectName: "feedFilterButton"
                width: 32
                height: 32
                radius: 16
                onTapped: feed.toggleNonMutedOnly()
                Rectangle {
                    anchors.fill: parent
                    radius: 16
                    color: feed.nonMutedOnly ? AppTheme.brand : "transparent"
                }
                AppIcon {
                    anchors.centerIn: parent
                    icon: "eye"
                    size: 20
                    color: feed.nonMutedOnly ? "white" : AppColors.textPrimary
                }
            }
            DesktopClickable {
                objectName: "feedSearchButton"
                width: 32
                height: 32
                radius: 16
                onTapped: {
                    if (root.navigator)
                        root.navigator.push(searchPage, {search: feed.makeSearch(), feed: root, navigator: root.navigator})
                }
                AppIcon {
                    anchors.centerIn: parent
                    icon: "search"
                    size: 20
                    color: AppColors.textPrimary
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "channelFeedList"
        anchors.fill: parent
        anchors.topMargin: header.height + 8
        anchors.bottomMargin: replyBar.visible ? replyBar.height : 0
        clip: true
        model: feed
        reuseItems: true
        cacheBuffer: 600
        ScrollBar.vertical: DesktopScrollBar {}
        onContentYChanged: feed.scrolled(contentHeight - contentY - height)
        header: Column {
            width: list.width
            // The own banner.
            Rectangle {
                objectName: "feedBanner"
                width: parent.width
                height: 166
                color: feed.bannerColor(ThemeController.dark)
                PhotoAvatar {
                    id: me
                    x: 18
                    y: parent.height - height - 20
                    size: 74
                    name: feed.myName
                    fileId: feed.myPhotoId
                }
                Text {
                    anchors.left: me.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.rightMargin: 18
                    anchors.verticalCenter: me.verticalCenter
                    text: feed.myName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 25
                    font.bold: true
                    color: AppColors.textPrimary
                }
            }
            Item {
                visible: feed.canPost
                width: parent.width
                height: visible ? 56 : 0
                Rectangle {
                    objectName: "feedComposerBox"
                    x: 14
                    y: 8
                    width: parent.width - 28
                    height: 40
                    radius: 12
                    color: "transparent"
                    border.width: 1
                    border.color: AppColors.separator
                    Text {
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.Strings.tr("momentsShareSomethingPlaceholder")
                        textFormat: Text.PlainText
                        font.pixelSize: 15
                        color: AppColors.textSecondary
                    }
                    TapHandler {
                        onTapped: {
                            if (!root.navigator)
                                return
                            const page = root.navigator.push(composerPage, {composer: feed.makeComposer(), navigator: root.navigator})
                            page.posted.connect(() => feed.refreshAfterPost())
                        }
                    }
                }
            }
            Item {
                visible: list.count === 0
                width: parent.width
                height: visible ? 260 : 0
                EmptyState {
                    objectName: "feedEmpty"
                    anchors.centerIn: parent
                    visible: !feed.showsSpinner
                    message: "momentsNoChannelContent"
                }
                Spinner {
                    objectName: "feedSpinner"
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    visible: feed.showsSpinner
                }
            }
        }
        delegate: ChannelPostRow {
            id: row
            list: feed
            viewerName: feed.myName
            viewerPhotoId: feed.myPhotoId
            showQuickReply: true
            showInlineComments: true
            onOpened: root.openDetail(feed.detailFor(index))
            onReplyRequested: {
                feed.beginReply(index)
                replyField.forceActiveFocus()
                replyScroll.row = row
                replyScroll.restart()
            }
            onLiked: feed.like(index)
            onForwardRequested: root.forward(chatId, messageId)
            onMediaTapped: tile => root.openMedia(feed, index, tile)
            onCommentOpened: (commentChat, commentMessage) => root.openChat([commentChat, channelTitle, commentMessage])
            onOriginalRequested: root.openChat([chatId, channelTitle, messageId])
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                visible: row.index < list.count - 1
                color: AppColors.separator
            }
        }
    }

    // Once the bar is up, the answered row moves down to just under its top edge.
    Timer {
        id: replyScroll
        objectName: "replyScrollTimer"
        property Item row: null
        interval: 320
        onTriggered: {
            if (!row || !row.visible || row.height <= 0)
                return
            const bottom = row.mapToItem(root, 0, 0).y + row.height
            const target = feed.replyScrollTarget(list.contentY, bottom, root.height,
                                                  list.originY, list.originY + list.contentHeight - list.height)
            if (target !== list.contentY) {
                scrollAnimation.to = target
                scrollAnimation.restart()
            }
        }
    }
    NumberAnimation {
        id: scrollAnimation
        target: list
        property: "contentY"
        duration: 220
        easing.type: Easing.OutCubic
    }

    // The quick reply into the answered post's discussion thread.
    FrostedBar {
        id: replyBar
        objectName: "feedReplyBar"
        visible: feed.replying
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 96
        Rectangle {
            width: parent.width
            height: 0.5
            color: AppColors.separator
        }
        DesktopClickable {
            objectName: "feedReplyClose"
            x: parent.width - 40
            y: 6
            width: 30
            height: 30
            radius: 15
            onTapped: {
                feed.closeReply()
                replyField.focus = false
            }
            AppIcon {
                anchors.centerIn: parent
                icon: "close"
                size: 18
                color: AppColors.textSecondary
            }
        }
        Rectangle {
            x: 12
            y: 40
            width: parent.width - 24 - 44
            height: Math.max(38, replyField.implicitHeight)
            radius: 3
            color: AppColors.fill
            TextArea {
                id: replyField
                objectName: "feedReplyField"
                anchors.fill: parent
                placeholderText: feed.replyHint
                font.pixelSize: 16
                wrapMode: TextEdit.Wrap
                color: AppColors.textPrimary
                background: null
                Keys.onReturnPressed: event => {
                    if (event.modifiers & Qt.ShiftModifier) {
                        event.accepted = false
                        return
                    }
                    feed.sendQuickReply(text)
                }
            }
        }
        DesktopClickable {
            objectName: "feedReplySend"
            x: parent.width - 48
            y: 42
            width: 36
            height: 36
            radius: 18
            opacity: feed.sendingReply ? 0.45 : 1
            onTapped: feed.sendQuickReply(replyField.text)
            AppIcon {
                anchors.centerIn: parent
                icon: "forward"
                size: 22
                color: AppTheme.brand
            }
        }
    }
}
