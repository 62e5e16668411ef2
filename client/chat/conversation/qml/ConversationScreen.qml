import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Composer
import Vesk.Chat.Conversation
import Vesk.L10n as L10n

// The screen of one open chat: header, transcript, the bottom bar and the places other
// views fill (pinned bar, bottom navigation, bottom bar, full-screen overlay).
FocusScope {
    id: root
    objectName: "conversationScreen"
    // What the opener hands over.
    property var chatId: 0
    property string title: ""
    property var focusMessageId: null
    // The chat list row's last message, shown before the history loads; null for none.
    property var seedMessage: null
    property bool showBack: true
    property real headerHeight: 48
    property bool headerBorder: true
    // A view in a row of its own under the header row (the forum pane's switcher), or null.
    property Component headerAccessory: null
    property bool openAtLatest: DisplaySettings.openChatsAtLatest
    property StackView navigator: null
    // Replaces popping the navigator when set.
    property var closeHandler: null
    // Selection mode: on while messages are selected.
    readonly property bool selecting: selectionModel.active
    readonly property int selectedCount: selectionModel.count

    readonly property ChatViewModel chat: session.chat
    readonly property alias session: session
    readonly property alias transcript: transcriptModel
    readonly property alias scroller: scroller
    readonly property alias transcriptView: transcriptView
    readonly property alias composer: composerVm
    readonly property alias barsLayer: barsLayer
    // The search bar and the replies, pinned and scheduled sheets.
    readonly property alias sheets: sheets
    readonly property alias messageMenu: menuController
    readonly property alias selection: selectionModel
    // For the bottom navigation and the bars.
    readonly property bool atBottom: scroller.atBottom
    readonly property var firstVisibleMessageId: scroller.firstVisibleMessageId
    readonly property var lastVisibleMessageId: scroller.lastVisibleMessageId
    readonly property alias pinnedBarPlace: pinnedBarPlace
    readonly property alias bottomNavigation: bottomNavigation
    readonly property alias bottomBarPlace: bottomBarPlace
    readonly property alias overlayPlace: overlayPlace
    // True while a view placed in bottomBarPlace stands in for the composer.
    property bool bottomBarReplaced: false
    readonly property bool dropHovering: dropArea.containsDrag && root.acceptsDrops
    readonly property bool acceptsDrops: chat !== null && chat.canSendMessages && !selecting && !chat.tosRestricted

    // What bubbles and the header ask for that other views answer: the shell's openers.
    signal openSenderProfile(var messageId)
    signal openImage(var messageId)
    signal playVideo(var messageId)
    signal openSticker(var messageId)
    // A pinned card's photo or video (sheets.pinned holds its message).
    signal openPinnedMedia(var messageId)
    // A call record was tapped: call back with the same kind.
    signal startCall(bool isVideo)
    // A web app opened in the chat (inChat: the composer's bot menu or a message's web-app
    // button), or a reply keyboard's.
    signal openMiniApp(var botUserId, string buttonText, string url, bool inChat)
    signal openLocation(var messageId)
    // A link that a message, a button or a bot's answer leads to.
    // label: what a text link showed in place of its address, else empty.
    signal openLink(string link, string label)
    // A mention of a user in a message or a reply was tapped.
    signal openMentionedProfile(var userId, string name)
    signal openChatInfo()
    signal openSummary()
    // A topic id, or 0 for all topics.
    signal openTopicMode(var topicId)
    signal filesDropped(var paths)
    // A menu action that neither the menu nor the model carries out (read later, playlist,
    // image saving, sticker sets, replies, text selection): a MessageAction value.
    signal messageActionRequested(int action, var messageId)
    // The composer's audio tile: the audio search over this conversation.
    signal openAudioSearch()

    function scrollToBottom() { scroller.scrollToBottom() }
    function jumpToMessage(id) { scroller.jumpToMessage(id) }
    function close() {
        if (root.closeHandler)
            root.closeHandler()
        else if (root.navigator)
            root.navigator.pop()
    }

    focus: true

    ConversationSession {
        id: session
        context: root
        onRepliesRequested: id => sheets.openReplies(id)
        onTextSelectionRequested: text => {
            textSelection.text = text
            textSelection.active = true
        }
        chatId: root.chatId
        title: root.title
        focusMessageId: root.focusMessageId ? root.focusMessageId : 0
        openAtLatest: root.openAtLatest
        seedMessage: root.seedMessage
        onTopicsReady: topicSelector.open()
        onTopicModeRequested: topicId => root.openTopicMode(topicId)
        onLinkRequested: link => root.openLink(link, "")
        onCallRequested: isVideo => root.startCall(isVideo)
        onMiniAppRequested: (botUserId, buttonText, url, inChat) => root.openMiniApp(botUserId, buttonText, url, inChat)
        onCloseRequested: notice => {
            if (notice !== "")
                session.toast(root, notice)
            root.close()
        }
    }
    TranscriptModel {
        id: transcriptModel
        chat: session.chat
        onReactionUsersRequested: (id, index) => sheets.openReactionUsers(session.makeReactionUsers(id, index))
    }
    TranscriptScroller {
        id: scroller
        chat: session.chat
        transcript: transcriptModel
        view: transcriptView
        focusMessageId: root.focusMessageId ? root.focusMessageId : 0
        openAtLatest: root.openAtLatest
        onNotice: key => session.toast(root, key)
    }
    // The pinned bar, bottom navigation, bars in place of the composer, join page and
    // restriction overlay, put into the places below.
    ConversationBarsLayer {
        id: barsLayer
        screen: root
    }
    ComposerViewModel {
        id: composerVm
        target: session.composerTarget
    }
    Connections {
        target: composerVm.attachments
        function onAudioSearchRequested() { root.openAudioSearch() }
    }
    // Files dropped on the conversation open the composer's send sheet.
    onFilesDropped: paths => composerVm.attachments.sendLocalMediaPaths(paths, false)
    SelectionModel {
        id: selectionModel
        chat: session.chat
        onNotice: text => session.toast(root, text)
    }
    MessageMenuController {
        id: menuController
        chat: session.chat
        selection: selectionModel
        translationEnabled: session.translationEnabled
        onNotice: text => session.toast(root, text)
        onForwardRequested: root.openChatPicker(false)
        onActionRequested: (action, id) => {
            if (!session.performMessageAction(action, id))
                root.messageActionRequested(action, id)
        }
    }
    // Which way the last scroll went while selecting: the select-to-here pill follows it.
    property real lastContentY: 0
    Connections {
        target: transcriptView
        function onContentYChanged() {
            if (root.selecting && transcriptView.contentY !== root.lastContentY)
                selectionModel.edgeAtTop = transcriptView.contentY < root.lastContentY
            root.lastContentY = transcriptView.contentY
        }
    }

    // A bubble's right click or long press: the menu, or a toggle while selecting.
    function showMessageActions(id, anchor, source) {
        if (root.selecting)
            selectionModel.click(id)
        else
            menuController.open(id, anchor, source === "video")
    }
    // The chat picker for a forward of the menu's message or of the selection.
    function openChatPicker(forSelection) {
        chatPicker.forSelection = forSelection
        chatPicker.active = true
    }

    // Escape closes the screen's top-most layer (the chat picker, the text selection, the
    // selection mode), else clears a reply, before the window's own Escape (closing the
    // page) sees it.
    // The keyboard back to the composer once a layer of the screen has gone.
    function focusComposer() {
        if (composerBar.visible)
            Qt.callLater(() => KeyboardFocus.take(composerBar.field))
    }
    function hasEscapeLayer() {
        return chatPicker.active || textSelection.active || root.selecting
    }
    function escapeLayer() {
        if (chatPicker.active)
            chatPicker.close()
        else if (textSelection.active)
            textSelection.active = false
        else if (root.selecting)
            selectionModel.exit()
        else
            return false
        root.focusComposer()
        return true
    }
    Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape && (root.hasEscapeLayer() || session.hasReply)
    Keys.onPressed: event => {
        if (event.modifiers !== Qt.NoModifier && event.modifiers !== Qt.KeypadModifier)
            return
        switch (event.key) {
        case Qt.Key_Escape:
            event.accepted = root.escapeLayer() || session.clearReply()
            break
        case Qt.Key_PageUp: scroller.scrollPage(0); event.accepted = true; break
        case Qt.Key_PageDown: scroller.scrollPage(1); event.accepted = true; break
        case Qt.Key_Home: scroller.scrollPage(2); event.accepted = true; break
        case Qt.Key_End: scroller.scrollPage(3); event.accepted = true; break
        }
    }

    ChatWallpaperLayer {
        id: wallpaper
        anchors.fill: parent
    }

    ConversationHeader {
        id: header
        z: 2
        width: root.width
        rowHeight: root.headerHeight
        border: root.headerBorder
        accessory: root.headerAccessory
        showBack: root.showBack
        visible: !root.selecting
        backdrop: wallpaper
        title: root.chat && root.chat.headerTitle !== "" ? root.chat.headerTitle : root.title
        subtitle: root.chat ? root.chat.subtitle : ""
        chatActionActive: root.chat !== null && root.chat.hasActiveChatAction
        isForum: root.chat !== null && root.chat.isForum
        onBack: root.close()
        onInfoTapped: root.openChatInfo()
        onSummaryTapped: root.openSummary()
        onTopicModeTapped: session.openTopicMode(0)
        onTitleTapped: session.requestTopicSelector(root)
    }
    SelectionHeader {
        id: selectionHeader
        z: 2
        width: root.width
        height: root.headerHeight
        visible: root.selecting
        count: root.selectedCount
        onCancel: selectionModel.exit()
    }

    Item {
        id: transcriptLayer
        objectName: "transcriptLayer"
        anchors.top: header.bottom
        anchors.bottom: bottomBarPlace.top
        width: root.width

        TranscriptView {
            id: transcriptView
            anchors.fill: parent
            transcript: transcriptModel
            scroller: scroller
            actionsEnabled: !root.selecting
            selection: selectionModel
            onShowActions: (id, anchor, source) => root.showMessageActions(id, anchor, source)
            onReply: id => session.reply(id)
            onRepeat: id => session.repeat(id)
            onOpenSenderProfile: id => root.openSenderProfile(id)
            onMentionSender: id => session.mentionSender(id)
            onOpenImage: id => root.openImage(id)
            onPlayVideo: id => root.playVideo(id)
            onOpenSticker: id => root.openSticker(id)
            onCancelUpload: id => session.cancelSending(id)
            onJumpToMessage: id => root.jumpToMessage(id)
            onPressButton: (id, row, column) => session.pressButton(root, id, row, column)
            onOpenComments: id => sheets.openReplies(id)
            onToggleChecklistTask: (id, taskId, done) => { if (root.chat) root.chat.requestToggleChecklistTask(id, taskId, done) }
            onCallBack: isVideo => root.startCall(isVideo)
            onOpenLocation: id => root.openLocation(id)
            onOpenLink: (link, label) => root.openLink(link, label)
            onOpenMentionedProfile: (userId, name) => root.openMentionedProfile(userId, name)
            onSendCommand: command => { if (root.chat) root.chat.sendCommand(command) }
        }
        // The first window has not come yet: its loading state.
        Spinner {
            objectName: "transcriptLoading"
            anchors.centerIn: parent
            width: 28
            height: 28
            visible: root.chat !== null && !root.chat.initialLoadDone && transcriptModel.count === 0
        }
        // The pinned bar goes here, 12 px from the top, left and right.
        Item {
            id: pinnedBarPlace
            objectName: "pinnedBarPlace"
            x: 12
            y: 12
            width: parent.width - 24
            height: childrenRect.height
            visible: !root.selecting && !sheets.search.active
        }
        // The jump-to-bottom button and the new-messages banner: the bottom-right corner.
        Item {
            id: bottomNavigation
            objectName: "bottomNavigation"
            anchors.fill: parent
            visible: !root.selecting
        }
        // Select up to the visible edge the last scroll went towards.
        Loader {
            active: root.selecting
            x: 12
            y: selectionModel.edgeAtTop ? 12 : parent.height - 12 - height
            sourceComponent: selectionBar.selectToHere
        }
    }

    // The composer, or a view that stands in for it (join, mute, start, restricted).
    Item {
        id: bottomBarPlace
        objectName: "bottomBarPlace"
        anchors.bottom: parent.bottom
        width: root.width
        height: root.selecting ? selectionBar.implicitHeight
                : root.bottomBarReplaced ? standInHeight() : composerBar.implicitHeight
        // The bar another view put here in place of the composer.
        function standInHeight() {
            let tallest = 0
            for (let i = 0; i < children.length; ++i) {
                const child = children[i]
                if (child !== composerBar && child !== selectionBar && child.visible)
                    tallest = Math.max(tallest, child.height)
            }
            return tallest
        }
        // Stands in for every other bar while messages are selected.
        SelectionBar {
            id: selectionBar
            z: 1
            selection: selectionModel
            width: parent.width
            height: visible ? implicitHeight : 0
            edgeRow: selectionModel.rowOf(selectionModel.edgeAtTop ? scroller.firstVisibleMessageId
                                                                   : scroller.lastVisibleMessageId)
            onForwardRequested: root.openChatPicker(true)
            onDeleteRequested: selectionModel.confirmDeleteSelected(root)
            // Covers what is below; taps do not reach it.
            Rectangle {
                z: -1
                anchors.fill: parent
                color: AppColors.bottomBar
                visible: parent.visible
                MouseArea { anchors.fill: parent }
            }
        }
        ComposerBar {
            id: composerBar
            objectName: "composerBar"
            visible: !root.bottomBarReplaced && !root.selecting
            // Hidden behind another bar it takes no keys.
            enabled: visible
            vm: composerVm
            width: parent.width
            anchors.bottom: parent.bottom
            backdrop: wallpaper
        }
    }

    DropArea {
        id: dropArea
        anchors.fill: parent
        onEntered: drag => drag.accepted = root.acceptsDrops
        onDropped: drop => {
            if (!root.acceptsDrops)
                return
            const paths = session.localPaths(drop.urls)
            if (paths.length > 0)
                root.filesDropped(paths)
        }
    }
    Rectangle {
        objectName: "dropOverlay"
        anchors.fill: parent
        visible: root.dropHovering
        color: Qt.rgba(0, 0, 0, AppColors.dark ? 0.56 : 0.18)
        Text {
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: L10n.Strings.tr("composerDropToSend")
            color: "white"
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
    }

    TopicSelector {
        id: topicSelector
        parent: root
        topics: root.chat ? root.chat.forumTopics : []
        onPicked: topicId => session.openTopicMode(topicId)
    }

    // Full-screen layers: the restriction overlay and what else covers the screen.
    Item {
        id: overlayPlace
        objectName: "overlayPlace"
        anchors.fill: parent
    }

    ConversationSheets {
        id: sheets
        screen: root
        barTop: header.height
        z: 3
    }

    // The message menu and its delete dialog over everything.
    MessageMenu {
        z: 10
        controller: menuController
        topInset: root.headerHeight
    }
    DeleteOptionsDialog {
        z: 10
        controller: menuController
    }
    // Part of a message's text to select and copy.
    Loader {
        id: textSelection
        property string text: ""
        z: 11
        anchors.fill: parent
        active: false
        sourceComponent: MessageTextSelectionSheet {
            text: textSelection.text
            onCloseRequested: textSelection.active = false
        }
    }
    // The chat a forward goes to.
    Loader {
        id: chatPicker
        property bool forSelection: false
        z: 11
        anchors.fill: parent
        active: false
        sourceComponent: ChatPickerPage {
            picker: session.makeChatPicker()
            Connections {
                target: picker
                function onChatPicked(chatId, title, removeCaption, removeSender) {
                    if (chatPicker.forSelection)
                        selectionModel.forwardSelected(chatId, title, removeCaption, removeSender)
                    else
                        menuController.forwardTo(chatId, title, removeCaption, removeSender)
                    chatPicker.close()
                }
                function onCancelled() { chatPicker.close() }
            }
        }
        function close() {
            if (item)
                item.picker.dispose()
            active = false
            root.focusComposer()
        }
    }
    // Opened with the decoy PIN: an empty chat under its title, nothing loaded.
    Rectangle {
        objectName: "decoyEmptyChat"
        z: 20
        anchors.fill: parent
        visible: session.decoy
        color: AppColors.background
        // Nothing below takes a tap or a key while it shows.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: wheel => wheel.accepted = true
        }
        NavHeader {
            id: decoyHeader
            title: root.title
            navigator: root.navigator
            onBack: root.closeHandler || root.showBack ? function() { root.close() } : null
        }
        Text {
            anchors.centerIn: parent
            text: L10n.Strings.tr("appLockDecoyChatEmpty")
            font: AppTextStyle.live.bodyFont()
            color: AppColors.textSecondary
            textFormat: Text.PlainText
        }
    }
}
