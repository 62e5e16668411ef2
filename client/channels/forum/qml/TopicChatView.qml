import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Composer
import Vesk.Chat.Stickers
import Vesk.Channels.Forum
import Vesk.L10n as L10n

// A forum group as a feed of root posts: the header, the topic tabs, the pinned line, the
// posts and the composer bar. What leaves the screen goes to the shell through signals.
// Its conversation control (and its back control when embedded or given a close handler)
// stores the chat display mode and leaves for the forum's conversation.
Item {
    id: root
    objectName: "topicChatView"
    property var chatId: 0
    property string title: ""
    property string lastMessageText: ""
    property var initialTopicId: 0
    property bool showBack: true
    property real headerHeight: 48
    // The header's colour; transparent for the default bar colour.
    property color headerColor: "transparent"
    // Over the forum's own conversation (its topic mode): leaving pops back to it.
    property bool embedded: false
    // Leaves the feed when set (the split pane's way back to its conversation).
    property var closeHandler: null
    property StackView navigator: null
    // The tab bar that stays hidden while the feed shows (the phone layout's floating bar).
    property TabBarVisibility tabBar: null
    readonly property alias model: vm
    // The shell opens these.
    signal linkRequested(string link, string shownText)
    signal miniAppRequested(var botUserId, var chatId, string title, string url)
    signal shareRequested(var messageId)
    signal conversationRequested()
    signal searchRequested()
    signal settingsRequested()

    TopicChatViewModel {
        id: vm
        chatId: root.chatId
        title: root.title
        lastMessageText: root.lastMessageText
        initialTopicId: root.initialTopicId
        page: root
        onLinkRequested: (link, shownText) => root.linkRequested(link, shownText)
        onMiniAppRequested: (botUserId, chatId, title, url) => root.miniAppRequested(botUserId, chatId, title, url)
        onConversationRequested: root.leaveForConversation()
        onScrollToTopRequested: list.positionViewAtBeginning()
    }
    Component.onCompleted: vm.start()

    // To the conversation: through the close handler, back to the conversation below when
    // embedded, else the shell puts it in this page's place.
    function leaveForConversation() {
        if (root.closeHandler)
            root.closeHandler()
        else if (root.embedded && root.navigator && root.navigator.currentItem === root)
            root.navigator.pop()
        else if (!root.embedded)
            root.conversationRequested()
    }

    property TabBarVisibility heldTabBar: null
    function holdTabBar() {
        const wanted = root.visible ? root.tabBar : null
        if (wanted === root.heldTabBar)
            return
        if (root.heldTabBar)
            root.heldTabBar.releaseChatSuppression()
        root.heldTabBar = wanted
        if (wanted)
            wanted.retainChatSuppression()
    }
    onTabBarChanged: holdTabBar()
    onVisibleChanged: holdTabBar()
    Component.onDestruction: if (root.heldTabBar) root.heldTabBar.releaseChatSuppression()

    Rectangle {
        anchors.fill: parent
        color: AppColors.background
    }

    Rectangle {
        id: header
        z: 2
        width: root.width
        height: root.headerHeight + tabStrip.height
        color: root.headerColor.a > 0 ? root.headerColor : AppColors.header

        Row {
            id: headerRow
            x: 8
            height: root.headerHeight
            width: root.width - 16
            spacing: 8
            Hoverable {
                objectName: "topicChatBack"
                visible: root.showBack
                width: 36
                height: 36
                anchors.verticalCenter: parent.verticalCenter
                onTapped: {
                    if (root.embedded || root.closeHandler)
                        vm.openConversation()
                    else if (root.navigator)
                        root.navigator.pop()
                }
                Text {
                    anchors.centerIn: parent
                    text: "\u2039"
                    font.pixelSize: 28
                    color: AppTheme.brand
                    textFormat: Text.PlainText
                }
            }
            PhotoAvatar {
                anchors.verticalCenter: parent.verticalCenter
                size: 34
                rounded: true
                name: root.title
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: headerRow.width - 36 * 4 - 34 - 40
                Text {
                    objectName: "topicChatTitle"
                    width: parent.width
                    text: root.title
                    elide: Text.ElideRight
                    font: AppTextStyle.live.bodyFont(600)
                    color: AppColors.textPrimary
                    textFormat: Text.PlainText
                }
                Text {
                    objectName: "topicChatSubtitle"
                    width: parent.width
                    text: vm.subtitle
                    elide: Text.ElideRight
                    font: AppTextStyle.live.footnoteFont()
                    color: AppColors.textSecondary
                    textFormat: Text.PlainText
                }
            }
            Repeater {
                model: [{name: "topicChatSearch", icon: "search"}, {name: "topicChatConversation", icon: "chat"},
                        {name: "topicChatSettings", icon: "gear"}]
                delegate: Hoverable {
                    id: headerButton
                    required property var modelData
                    required property int index
                    objectName: modelData.name
                    width: 36
                    height: 36
                    anchors.verticalCenter: parent.verticalCenter
                    onTapped: index === 0 ? root.searchRequested() : index === 1 ? vm.openConversation()
                                                                                 : root.settingsRequested()
                    AppIcon {
                        anchors.centerIn: parent
                        icon: headerButton.modelData.icon
                        size: 22
                        color: AppColors.textPrimary
                    }
                }
            }
        }

        ListView {
            id: tabStrip
            objectName: "topicTabs"
            y: root.headerHeight
            width: root.width
            height: 44
            orientation: ListView.Horizontal
            clip: true
            model: [{topicId: 0, name: L10n.Strings.tr("topicChatAllFilter"), emojiId: "", color: "",
                     selected: vm.allSelected, all: true}].concat(vm.tabs)
            delegate: Item {
                id: tab
                required property var modelData
                required property int index
                objectName: "topicTab_" + index
                width: tabRow.implicitWidth + 24
                height: 44
                readonly property color tint: modelData.color !== "" ? modelData.color
                                              : modelData.selected ? AppTheme.brand : AppColors.textSecondary
                Row {
                    id: tabRow
                    anchors.centerIn: parent
                    spacing: 5
                    Loader {
                        anchors.verticalCenter: parent.verticalCenter
                        active: tab.modelData.emojiId !== ""
                        visible: active
                        sourceComponent: CustomEmojiView {
                            customEmojiKey: tab.modelData.emojiId
                            size: 16
                        }
                    }
                    Text {
                        visible: tab.modelData.emojiId === ""
                        anchors.verticalCenter: parent.verticalCenter
                        text: tab.modelData.all ? "\u25A6" : "\u25CF"
                        font.pixelSize: 13
                        color: tab.modelData.all ? (tab.modelData.selected ? AppTheme.brand : AppColors.textSecondary)
                                                 : tab.tint
                        textFormat: Text.PlainText
                    }
                    Text {
                        objectName: "topicTabLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, 140)
                        text: tab.modelData.name
                        elide: Text.ElideRight
                        font: AppTextStyle.live.footnoteFont(tab.modelData.selected ? 600 : 500)
                        color: AppColors.textPrimary
                        textFormat: Text.PlainText
                    }
                }
                Rectangle {
                    objectName: "topicTabBar"
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: parent.width - 16
                    height: 2
                    radius: 1
                    color: AppTheme.brand
                    visible: tab.modelData.selected
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: vm.selectTopic(tab.modelData.topicId)
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: AppColors.separator
            }
        }
    }

    Rectangle {
        id: pinned
        objectName: "topicPinnedLine"
        anchors.top: header.bottom
        width: root.width
        visible: vm.showsPinnedLine
        height: visible ? 36 : 0
        color: AppColors.background
        Row {
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 28
            Text {
                id: pinnedPrefix
                text: L10n.Strings.tr("topicChatPinnedPrefix")
                font: AppTextStyle.live.footnoteFont(600)
                color: AppTheme.brand
                textFormat: Text.PlainText
            }
            Text {
                width: parent.width - pinnedPrefix.width - expand.width
                text: root.lastMessageText
                elide: Text.ElideRight
                font: AppTextStyle.live.footnoteFont()
                color: AppColors.textPrimary
                textFormat: Text.PlainText
            }
            Text {
                id: expand
                text: L10n.Strings.tr("topicChatExpand")
                font: AppTextStyle.live.footnoteFont()
                color: AppColors.textSecondary
                textFormat: Text.PlainText
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: AppColors.separator
        }
    }

    ListView {
        id: list
        objectName: "topicPostList"
        anchors.top: pinned.bottom
        anchors.bottom: composerBar.top
        width: root.width
        clip: true
        reuseItems: true
        model: vm.posts
        ScrollBar.vertical: DesktopScrollBar {}
        delegate: TopicPostRow {
            width: list.width
            onLikeTapped: vm.like(messageId)
            onReactionMenuRequested: reactionMenu.openFor(messageId)
            onCommentsTapped: commentsPopup.openFor(messageId)
            onShareTapped: root.shareRequested(messageId)
            onButtonTapped: (r, c) => vm.pressButton(messageId, r, c)
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: AppColors.separator
            }
        }
    }

    Spinner {
        objectName: "topicChatSpinner"
        anchors.centerIn: list
        visible: vm.showsSpinner
    }
    Text {
        objectName: "topicChatEmpty"
        anchors.centerIn: list
        visible: vm.showsEmpty
        text: L10n.Strings.tr("topicChatNoMoreContent")
        font: AppTextStyle.live.bodyFont()
        color: AppColors.textSecondary
        textFormat: Text.PlainText
    }

    Rectangle {
        id: composerBar
        objectName: "topicComposerBar"
        anchors.bottom: parent.bottom
        width: root.width
        height: 56
        color: AppColors.bottomBar
        Rectangle {
            width: parent.width
            height: 1
            color: AppColors.separator
        }
        Rectangle {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 70
            height: 36
            radius: 18
            color: AppColors.fill
            Text {
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 28
                text: vm.composerText.trim() !== "" ? vm.composerText : L10n.Strings.tr("topicChatAwaitingYourPost")
                elide: Text.ElideRight
                maximumLineCount: 1
                font: AppTextStyle.live.bodyFont()
                color: vm.composerText.trim() !== "" ? AppColors.textPrimary : AppColors.textSecondary
                textFormat: Text.PlainText
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: vm.openComposer()
            }
        }
        Hoverable {
            objectName: "topicCompose"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            radius: 18
            onTapped: vm.openComposer()
            Rectangle {
                anchors.fill: parent
                radius: 18
                color: AppTheme.brand
            }
            Text {
                anchors.centerIn: parent
                text: "\u270E"
                font.pixelSize: 18
                color: "white"
                textFormat: Text.PlainText
            }
        }
    }

    TopicReactionMenu {
        id: reactionMenu
        emojis: vm.reactionMenu
        onChosen: (messageId, emoji) => vm.react(messageId, emoji)
    }

    TopicCommentsPopup {
        id: commentsPopup
        feed: vm
    }

    Popup {
        parent: Overlay.overlay
        visible: vm.richComposer !== null
        modal: false
        padding: 0
        closePolicy: Popup.CloseOnEscape
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        background: null
        onClosed: {
            if (vm.richComposer)
                vm.richComposer.cancel()
            // The keyboard comes back to the feed, where the window's keys (Escape) reach.
            if (root.visible)
                root.forceActiveFocus()
        }
        contentItem: Loader {
            active: vm.richComposer !== null
            sourceComponent: RichTextComposerSheet {
                composer: vm.richComposer
            }
        }
    }
}
