import QtQuick
import QtQuick.Controls
import Vesk.App.Shell
import Vesk.Theme
import Vesk.Components
import Vesk.Chats
import Vesk.Chat.Conversation
import Vesk.Chat.Media
import Vesk.Chat.Info
import Vesk.Chat.SharedMedia
import Vesk.Profile
import Vesk.Contacts
import Vesk.Update
import Vesk.Settings
import Vesk.Summary
import Vesk.Channels.Forum
import Vesk.Moments
import Vesk.ReadLater
import Vesk.Channels
import Vesk.Auth
import Vesk.Call
import Vesk.Miniapp
import Vesk.L10n as L10n

// The signed-in account's main view: the tab pages, each with its own navigator that keeps
// its pages while other tabs show, and the main window's keyboard commands. On a wide
// window the tab's list sits in a sidebar and its navigator in a detail pane beside it;
// otherwise the navigator fills the window, with the list and the floating tab bar on its
// first page. Both layouts share the same lists and navigators, so a resize keeps them.
Item {
    id: root
    objectName: "mainTabView"
    required property MainTabViewModel model

    readonly property SplitLayoutState layout: model.layout
    readonly property bool split: layout.split
    // The tab bar's visibility state, fed with each tab navigator's depth, for the views below.
    readonly property TabBarVisibility tabBar: TabBarVisibility {}
    readonly property int shownIndex: model.tabs.length > 0 ? model.tabs[model.selectedPosition].index : -1
    // A chat opened with the arrow keys in the split layout leaves the keyboard on the list,
    // so that the next arrow opens the next chat; a click in the pane or Enter hands it over.
    property bool holdListFocus: false
    // A press in the split layout's detail pane; the list's dropdowns close on it.
    signal detailPressed()
    // The signed-in accounts and the sign-in controller, for the side drawer's panel.
    property AccountStore accountStore: null
    property AuthManager auth: null

    // The layout follows the whole window, not this view's share of it: a split video
    // beside the view narrows it without turning it into the phone layout.
    Binding {
        target: root.layout
        property: "windowWidth"
        value: root.Window.window ? root.Window.width : root.width
    }
    Binding {
        target: root.layout
        property: "windowHeight"
        value: root.Window.window ? root.Window.height : root.height
    }

    // The navigator of a tab, once its page exists.
    function navigatorOf(index) {
        const loader = pages.itemAt(index)
        return loader && loader.item ? loader.item.navigator : null
    }
    function tabOf(navigator) {
        for (let i = 0; i < 4; ++i) {
            const loader = pages.itemAt(i)
            if (loader && loader.item && loader.item.navigator === navigator)
                return loader.item
        }
        return null
    }

    // Opens a chat's place in a navigator; the one place where chats are pushed. In the split
    // layout the chat replaces what the pane showed, unless it is that very chat already.
    // seed: the list row's last message, shown before the history loads (none elsewhere).
    function openChatPage(navigator, chatId, title, messageId, seed) {
        if (root.openForumFeed(navigator, chatId, title, messageId))
            return navigator.currentItem
        const tab = tabOf(navigator)
        const key = root.model.chatPaneKey(chatId, messageId)
        if (root.split && tab) {
            if (navigator.depth === 2 && tab.chatKey === key)
                return navigator.currentItem
            if (navigator.depth > 1)
                navigator.pop(null, StackView.Immediate)
        }
        const page = navigator.push(root.chatPageComponent(), {chatId: chatId, title: title, focusMessageId: messageId,
                                               seedMessage: seed || null, navigator: navigator, shell: root, openers: openers},
                                    root.split ? StackView.Immediate : StackView.PushTransition)
        if (page) {
            page.showBack = Qt.binding(() => !root.split)
            page.headerHeight = Qt.binding(() => root.split ? 60 : 48)
            page.headerBorder = Qt.binding(() => !root.split)
            if (tab) {
                tab.chatKey = key
                tab.chatId = chatId
            }
        }
        if (root.split && root.holdListFocus)
            Qt.callLater(root.keepListFocus)
        return page
    }

    function keepListFocus() {
        if (root.holdListFocus && root.split && root.model.isInside(Window.activeFocusItem, detail))
            root.forceActiveFocus()
    }

    // Escape: closes the selected tab's top page; true when there was nothing to close.
    function onWillPop() {
        const navigator = navigatorOf(shownIndex)
        // A page with pages of its own (the settings) closes its top one first.
        const page = navigator ? navigator.currentItem : null
        if (page && typeof page.closeTopPage === "function" && page.closeTopPage())
            return false
        if (navigator && navigator.depth > 1) {
            navigator.pop(StackView.Immediate)
            return false
        }
        return true
    }

    function focusInTextField() {
        return model.isInTextField(Window.activeFocusItem)
    }

    Connections {
        target: root.model
        function onPopToRootRequested(index) {
            const navigator = root.navigatorOf(index)
            if (navigator && navigator.depth > 1)
                navigator.pop(null, StackView.Immediate)
        }
        function onOpenChatRequested(chatId, title, messageId) {
            // The Messages page is made in this frame when it did not exist yet.
            Qt.callLater(() => {
                const navigator = root.navigatorOf(MainTabViewModel.Messages)
                if (!navigator) {
                    root.model.retryOpenChat(chatId, title, messageId)
                    return
                }
                if (navigator.depth > 1 && !root.split)
                    navigator.pop(null, StackView.Immediate)
                root.openChatPage(navigator, chatId, title, messageId)
            })
        }
    }
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            if (root.holdListFocus)
                Qt.callLater(root.keepListFocus)
        }
    }

    // Behind the split layout's panes.
    ChatWallpaperLayer {
        anchors.fill: parent
        visible: root.split
    }

    // The sidebar: the selected tab's list over the embedded tab bar.
    FrostedSurface {
        id: sidebar
        objectName: "splitSidebar"
        visible: root.split
        x: 8
        y: 36
        width: root.layout.sidebarWidth
        height: Math.max(0, root.height - 44)
        radius: 28
        blur: GlassBlur.Thick

        // Rounded at the top; the list ends square on the tab bar.
        RoundedClip {
            anchors.fill: parent
            radius: 28
            Item {
                id: sidebarSlot
                anchors.fill: parent
                anchors.bottomMargin: sidebarBar.height
            }
        }
        FloatingTabBar {
            id: sidebarBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: implicitHeight
            embedded: true
            tabs: root.model.tabs
            selectedPosition: root.model.selectedPosition
            unreadCount: root.model.badgeCount
            onSelected: position => root.model.select(position)
            onClearUnread: root.model.chatListController.markAllRead()
        }
    }

    SidebarResizeHandle {
        id: handle
        visible: root.split
        x: sidebar.x + sidebar.width + 8
        y: 36
        width: 6
        height: sidebar.height
        onDragStarted: root.layout.beginDrag()
        onDragged: dx => root.layout.dragBy(dx)
        onDragEnded: root.layout.endDrag()
    }

    // The detail pane of the split layout; the whole view in the phone layout.
    Item {
        id: detail
        objectName: "splitDetail"
        x: root.split ? handle.x + handle.width + 8 : 0
        y: root.split ? 36 : 0
        width: root.split ? Math.max(0, root.width - x - 8) : root.width
        height: root.split ? Math.max(0, root.height - 44) : root.height

        FrostedSurface {
            objectName: "splitDetailGlass"
            anchors.fill: parent
            visible: root.split
            radius: 28
            blur: GlassBlur.Thin
        }
        RoundedClip {
            anchors.fill: parent
            radius: root.split ? 28 : 0

            Repeater {
                id: pages
                model: 4
                delegate: Loader {
                    id: page
                    required property int index
                    readonly property int tabIndex: index
                    objectName: "tabPage" + index
                    anchors.fill: parent
                    active: root.model.builtTabs.indexOf(index) >= 0
                    visible: index === root.shownIndex
                    sourceComponent: tabPageComponent
                }
            }
        }
    }

    Component {
        id: tabPageComponent
        Item {
            id: tab
            readonly property int tabIndex: parent ? parent.tabIndex : 0
            readonly property alias navigator: navigator
            readonly property var item: root.model.tabs.find(t => t.index === tabIndex)
            readonly property bool shown: tabIndex === root.shownIndex
            // The first page of the navigator, where the list lives in the phone layout.
            property Item rootPage: null
            // The chat on the navigator's second page and its pane key; empty for none.
            property string chatKey: ""
            property var chatId: 0
            readonly property var selectedChatId: root.split && navigator.depth > 1 && chatKey !== "" ? chatId : 0

            // The tab's list: in the sidebar in the split layout, on the navigator's first
            // page otherwise. Made once, so its state survives layout changes.
            Item {
                id: listHolder
                objectName: "tabList" + tab.tabIndex
                parent: root.split ? sidebarSlot : (tab.rootPage ? tab.rootPage.listSlot : tab)
                anchors.fill: parent
                visible: root.split ? tab.shown : true
                Loader {
                    id: listLoader
                    anchors.fill: parent
                    sourceComponent: tab.tabIndex === MainTabViewModel.Messages ? messagesRoot
                                     : tab.tabIndex === MainTabViewModel.Contacts ? contactsRoot
                                     : tab.tabIndex === MainTabViewModel.Moments ? momentsRoot
                                     : tab.tabIndex === MainTabViewModel.Channels ? channelsRoot : emptyRoot
                }
            }

            StackView {
                id: navigator
                objectName: "tabNavigator" + tab.tabIndex
                anchors.fill: parent
                // A page pushed out of the split pane stays out of the list beside it.
                clip: root.split
                initialItem: shell
                onDepthChanged: {
                    if (depth < 2) {
                        tab.chatKey = ""
                        tab.chatId = 0
                    }
                    root.tabBar.setDepth(tab.tabIndex, depth)
                    // A page that closed (a chat among them) gives its memory back.
                    if (depth < shownDepth)
                        MemoryTrimmer.trimSoon()
                    shownDepth = depth
                }
                property int shownDepth: 0
                Component.onCompleted: root.tabBar.setDepth(tab.tabIndex, depth)
            }

            Component {
                id: shell
                // The tab's first page. Phone layout: the list with the tab bar floating over
                // its bottom edge; pages pushed over it cover the bar. Split layout: the
                // pane's quiet placeholder.
                Item {
                    id: shellPage
                    objectName: "tabShell" + tab.tabIndex
                    readonly property alias listSlot: slot
                    Component.onCompleted: tab.rootPage = shellPage
                    Component.onDestruction: if (tab.rootPage === shellPage) tab.rootPage = null
                    Rectangle {
                        anchors.fill: parent
                        color: AppColors.background
                        visible: !root.split
                    }
                    Item {
                        id: slot
                        anchors.fill: parent
                        anchors.bottomMargin: 60
                        visible: !root.split
                    }
                    FloatingTabBar {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: implicitHeight
                        visible: !root.split
                        tabs: root.model.tabs
                        selectedPosition: root.model.selectedPosition
                        unreadCount: root.model.badgeCount
                        onSelected: position => root.model.select(position)
                        onClearUnread: root.model.chatListController.markAllRead()
                    }
                    Loader {
                        anchors.fill: parent
                        active: root.split && tab.tabIndex !== MainTabViewModel.Moments
                        sourceComponent: SplitEmptyPane {
                            icon: tab.item ? tab.item.icon : "messages"
                            messageKey: root.model.emptyPaneKey(tab.tabIndex)
                        }
                    }
                    Loader {
                        anchors.fill: parent
                        active: root.split && tab.tabIndex === MainTabViewModel.Moments
                        sourceComponent: momentsPane
                    }
                }
            }
            Component {
                id: messagesRoot
                ChatListScreen {
                    id: chatList
                    viewModel: root.model.chatList
                    controller: root.model.chatListController
                    navigator: tab.navigator
                    pagesBesideList: root.split
                    selectedChatId: tab.selectedChatId
                    drawer: sideDrawer
                    Connections {
                        target: root
                        function onDetailPressed() { chatList.closeDropdowns() }
                    }
                    onChatActivated: chatId => {
                        if (!root.openForumBrowser(chatList, chatId))
                            root.openChatPage(tab.navigator, chatId, root.model.chatTitle(chatId), null,
                                              root.model.chatLastMessage(chatId))
                    }
                    // A found message opens its chat around it.
                    onMessageActivated: (chatId, messageId) =>
                        root.openChatPage(tab.navigator, chatId, root.model.chatTitle(chatId), messageId)
                    onProxySettingsRequested: openers.open(OpenerRegistry.ProxySettings, chatList, [false])
                    onProfileRequested: openers.open(OpenerRegistry.Profile, chatList, [0, ""])
                    onEmojiStatusPickerRequested: id => openers.open(OpenerRegistry.EmojiStatusPicker, chatList, [id || "0"])
                    onMiniAppRequested: (botUserId, chatId, title) =>
                        openers.open(OpenerRegistry.MiniApp, chatList, [botUserId, chatId, title, ""])
                    // The plus menu's entries open the contacts screens.
                    createHandler: key => {
                        const targets = {chatListCreateGroup: OpenerRegistry.CreateGroup,
                                         chatListCreateChannel: OpenerRegistry.CreateChannel,
                                         chatListAddFriendOrGroup: OpenerRegistry.FindPeople}
                        if (targets[key] !== undefined)
                            openers.open(targets[key], chatList, [!root.split])
                    }
                }
            }
            Component {
                id: contactsRoot
                ContactsView {
                    id: contactsView
                    readonly property StackView navigator: tab.navigator
                    drawer: sideDrawer
                    onOpenProfile: (userId, name) => openers.open(OpenerRegistry.Profile, contactsView, [userId, name])
                    onOpenChat: (chatId, title) => root.openChatPage(tab.navigator, chatId, title, null)
                    onFindPeople: openers.open(OpenerRegistry.FindPeople, contactsView, [!root.split])
                    onProfileRequested: openers.open(OpenerRegistry.Profile, contactsView, [0, ""])
                }
            }
            Component {
                id: momentsRoot
                MomentsView {
                    id: moments
                    navigator: tab.navigator
                    inPane: root.split
                    onOpenFeed: root.openMomentsTarget(moments, OpenerRegistry.ChannelFeed, [moments.model.channels])
                    onOpenStories: root.openMomentsTarget(moments, -1, [])
                    onOpenMusic: root.openMomentsTarget(moments, OpenerRegistry.SharedMedia,
                        [0, L10n.Strings.tr("profileDetailMusic"), 5, "profileDetailMusic", {hideTabs: true}])
                    onOpenVideos: root.openMomentsTarget(moments, OpenerRegistry.SharedMedia,
                        [0, L10n.Strings.tg("sharedMediaVideos"), 4, "sharedMediaVideos", {hideTabs: true}])
                }
            }
            Component {
                id: momentsPane
                // The Moments tab's empty pane in the split layout: the channel feed over the
                // hub's channels, made from its address when the pane first shows.
                Loader {
                    Component.onCompleted: setSource(Qt.resolvedUrl("ShellChannelFeedPage.qml"),
                        {shell: root, openers: openers, navigator: tab.navigator, embedded: true, title: "tabFriendMoments"})
                    onLoaded: item.initialChannels = Qt.binding(() => listLoader.item && listLoader.item.model
                        ? listLoader.item.model.channels : undefined)
                }
            }
            Component {
                id: channelsRoot
                TopicChannelsView {
                    onOpenTopic: (chatId, title, threadId) => root.openChannelsTopic(tab.navigator, chatId, title, threadId)
                }
            }
            Component {
                id: emptyRoot
                TabEmptyPlace {
                    icon: tab.item ? tab.item.icon : ""
                    labelKey: tab.item ? tab.item.labelKey : ""
                }
            }
        }
    }

    // A click anywhere hands the keyboard back to what is clicked.
    Item {
        anchors.fill: parent
        z: 100
        // A pointer that stays where it was when the window came up has not moved.
        HoverHandler {
            property point firstSeen: Qt.point(-1, -1)
            onPointChanged: {
                if (root.pointerMoved || !hovered)
                    return
                const at = point.scenePosition
                if (firstSeen.x < 0) {
                    firstSeen = at
                } else if (Math.abs(at.x - firstSeen.x) + Math.abs(at.y - firstSeen.y) > 4) {
                    root.pointerMoved = true
                    root.preloadChatPage()
                }
            }
        }
        PointHandler {
            acceptedButtons: Qt.AllButtons
            onActiveChanged: {
                if (!active)
                    return
                root.holdListFocus = false
                const p = detail.mapFromItem(null, point.scenePosition.x, point.scenePosition.y)
                if (root.split && detail.contains(p))
                    root.detailPressed()
            }
        }
    }

    // A newer release, offered over everything; asked on start and on every return to the
    // foreground.
    UpdateAlert {}
    Component.onCompleted: AppUpgrader.start()

    // The one-off feature sheet; a tile's page opens on the shown tab's navigator.
    GrowthFeaturesSheet {
        prompt: root.model.growth
    }
    Connections {
        target: root.model.growth
        function onPageRequested(tile) {
            // Clean mode's switch is on the feature page of the settings.
            if (tile === "cleanMode") {
                openers.open(OpenerRegistry.CleanModeSettings, root, [])
                return
            }
            const navigator = root.navigatorOf(root.shownIndex)
            const url = root.model.featurePage(tile)
            const component = url.length > 0 ? Qt.createComponent(url) : null
            if (!navigator || !component || component.status !== Component.Ready) {
                console.warn("vesk: feature page not available:", tile)
                return
            }
            navigator.push(component)
        }
    }

    // The one opener registry: every tap, link and menu entry of the signed-in views that
    // leads elsewhere goes through it. The targets that exist register here; the others show
    // their fallback.
    OpenerRegistry {
        id: openers
        objectName: "openerRegistry"
        view: root
        Component.onCompleted: root.registerOpeners()
    }

    // The app's music player over the tabs, with its entries of the registry.
    MusicPlayerLayer {
        anchors.fill: parent
        z: 800
        openers: openers
        shell: root
    }

    // Calls, over everything else.
    CallLayer {
        id: callLayer
        anchors.fill: parent
        z: 1000
        openers: openers
    }

    // The navigator a page asked for from the context opens on: the context's own, else the
    // shown tab's.
    function navigatorFor(context) {
        if (context && context.navigator && root.tabOf(context.navigator))
            return context.navigator
        return root.navigatorOf(root.shownIndex)
    }
    // withNavigator: the page takes the navigator it is on.
    function pushPage(context, page, properties, withNavigator) {
        const navigator = root.navigatorFor(context)
        if (!navigator)
            return null
        if (withNavigator)
            properties.navigator = navigator
        return navigator.push(page, properties)
    }
    function registerOpeners() {
        openers.setTarget(OpenerRegistry.Chat, (context, chatId, title, messageId) => {
            const navigator = context && context.navigator && root.tabOf(context.navigator) ? context.navigator : null
            if (navigator)
                root.openChatPage(navigator, chatId, title !== "" ? title : root.model.chatTitle(chatId), messageId)
            else
                root.model.openChat(chatId, title, messageId)
            return true
        })
        openers.setTarget(OpenerRegistry.Search, () => { root.model.openSearch(); return true })
        openers.setTarget(OpenerRegistry.Root, () => {
            const navigator = root.navigatorOf(root.shownIndex)
            if (navigator && navigator.depth > 1)
                navigator.pop(null, StackView.Immediate)
            return true
        })
        openers.setTarget(OpenerRegistry.StickerSet, (context, setId) =>
            root.pushPage(context, "qrc:/qt/qml/Vesk/Chat/Stickers/StickerSetDetailView.qml", {setId: setId}, true) !== null)
        openers.setTarget(OpenerRegistry.Sticker, (context, sticker) =>
            root.pushPage(context, "qrc:/qt/qml/Vesk/Chat/Stickers/StickerViewer.qml", {
                animatedFileId: sticker.animatedFileId, videoFileId: sticker.videoFileId,
                imageFileId: sticker.imageFileId, setId: sticker.setId}, true) !== null)
        openers.setTarget(OpenerRegistry.VideoPlayer, (context, chatId, messageId, muted, video) => {
            const session = ConversationVideo.makeSession(chatId, messageId, video || {}, muted)
            if (!session)
                return false
            // The split pane or the floating window that is up takes the video.
            if (ConversationVideo.play(session) !== VideoPlayer.Fullscreen)
                return true
            const page = root.pushPage(context, "qrc:/qt/qml/Vesk/Chat/Media/VideoPlayerView.qml", {
                session: session, presentation: "fullscreen", canForward: true, hasModeChange: true,
                displayMode: VideoPlayer.Fullscreen}, true)
            if (!page)
                return false
            page.forwardRequested.connect(() => openers.forwardMessage(page, chatId, messageId))
            page.modeChangeRequested.connect(mode => {
                const navigator = page.StackView.view
                if (ConversationVideo.switchVideoMode(page, session, mode) && navigator && navigator.currentItem === page)
                    navigator.pop()
            })
            return true
        })
        openers.setTarget(OpenerRegistry.ProxySettings, (context, addForm) => {
            const page = root.pushPage(context, addForm ? "qrc:/qt/qml/Vesk/Settings/ProxyEditView.qml"
                                                        : "qrc:/qt/qml/Vesk/Settings/ProxyView.qml", {})
            if (page && !addForm)
                page.linkRequested.connect(url => openers.openLink(page, url))
            return page !== null
        })
        openers.setTarget(OpenerRegistry.ChatPicker, (context, titleKey) => {
            const picker = openers.makeChatPicker(titleKey)
            const page = root.pushPage(context, linkChatPicker, {picker: picker}, false)
            if (!page)
                return false
            const close = () => { if (page.StackView.view) page.StackView.view.pop() }
            picker.chatPicked.connect(close)
            picker.cancelled.connect(close)
            return picker
        })
        // The conversation's own sheets, for the screens that offer them.
        openers.setTarget(OpenerRegistry.PinnedMessages, context => {
            const sheets = root.conversationSheets(context)
            if (!sheets)
                return false
            sheets.openPinnedMessages()
            return true
        })
        openers.setTarget(OpenerRegistry.ScheduledMessages, context => {
            const sheets = root.conversationSheets(context)
            if (!sheets)
                return false
            sheets.openScheduledMessages()
            return true
        })
        // The image viewer over the whole window, and saving a message's photo.
        openers.setTarget(OpenerRegistry.ImageViewer, (context, chatId, messageIds, start, images) => {
            const layer = root.Overlay.overlay
            if (!layer)
                return false
            // Made from its address at the first picture shown: the start loads none of its views.
            const component = Qt.createComponent("qrc:/qt/qml/Vesk/Chat/Media/FullImageViewer.qml")
            const viewer = component.status === Component.Ready
                ? component.createObject(layer, {chatId: chatId, messageIds: messageIds, startIndex: start,
                                                 images: images || [], z: 900})
                : null
            if (!viewer) {
                console.warn("vesk: the image viewer could not be made:", component.errorString())
                return false
            }
            viewer.anchors.fill = layer
            viewer.finished.connect(() => viewer.destroy())
            return true
        })
        openers.setTarget(OpenerRegistry.SaveImage, (context, chatId, messageId, fileId) => {
            imageSave.save(context, fileId)
            return true
        })
        // The search of a chat's messages, a page of its own over the details or profile.
        openers.setTarget(OpenerRegistry.ChatSearch, (context, chatId, title) =>
            root.pushPage(context, "qrc:/qt/qml/Vesk/Chat/Conversation/ChatSearchView.qml",
                          {chatId: chatId, title: title || ""}, true) !== null)
        root.registerContactsOpeners()
        root.registerForumOpeners()
        root.registerMiniAppOpeners()
        // Chat information, over the conversation that asked for it.
        openers.setTarget(OpenerRegistry.ChatInfo, (context, chatId, title) =>
            root.pushPage(context, Qt.resolvedUrl("ShellChatInfoPage.qml"), {chatId: chatId, title: title, openers: openers,
                          conversation: context && context.sheets ? context : null}, true) !== null)
        // Group management and the pages it leads to, and chat folder membership.
        openers.setTarget(OpenerRegistry.GroupManagement, (context, chatId, title) =>
            root.pushPage(context, Qt.resolvedUrl("ShellGroupManagementPage.qml"),
                          {chatId: chatId, title: title, openers: openers}, true) !== null)
        openers.setTarget(OpenerRegistry.AdminLog, (context, chatId) =>
            root.pushPage(context, "qrc:/qt/qml/Vesk/Chat/Info/AdminLogView.qml", {chatId: chatId}, true) !== null)
        openers.setTarget(OpenerRegistry.QrCode, (context, name, chatId, isGroup, showBack) =>
            root.pushPage(context, "qrc:/qt/qml/Vesk/Chat/Info/QrCodeView.qml",
                          {name: name, chatId: chatId || 0, isGroup: isGroup === true, showBack: showBack !== false}, true) !== null)
        openers.setTarget(OpenerRegistry.ChatFolders, (context, chatId) =>
            root.pushPage(context, "qrc:/qt/qml/Vesk/Chat/Info/ChatFoldersView.qml", {chatId: chatId}, true) !== null)
        root.registerProfileOpeners()
        root.registerMomentsOpeners()
        root.registerChannelOpeners()
        root.registerForumBrowserOpeners()
        // The members of a group or channel, and adding members from the contacts.
        openers.setTarget(OpenerRegistry.ChatMembers, (context, chatId) =>
            root.pushPage(context, "qrc:/qt/qml/Vesk/Chat/Info/ChatMembersView.qml", {chatId: chatId}, true) !== null)
        openers.setTarget(OpenerRegistry.AddMembers, (context, chatId) =>
            root.pushPage(context, "qrc:/qt/qml/Vesk/Chat/Info/AddMembersView.qml", {chatId: chatId}, true) !== null)
        // A user's or bot's profile (user id 0: the signed-in user's own).
        openers.setTarget(OpenerRegistry.Profile, (context, userId, name) =>
            root.pushPage(context, Qt.resolvedUrl("ShellProfilePage.qml"),
                          {userId: userId, name: name || "", openers: openers}, true) !== null)
    }
    // A forum group as its post feed, on the navigator of the screen that asked. A chat opens
    // so (without a message to show) while the topic display preference does not say "chat";
    // in the split window's Messages pane every forum opens in the forum pane.
    property StackView forumNavigator: null
    function openForumFeed(navigator, chatId, title, messageId) {
        if (messageId !== undefined && messageId !== null && messageId !== 0)
            return false
        if (!(root.inForumPane(navigator) ? ForumOpening.isForum(chatId) : ForumOpening.opensAsFeed(chatId)))
            return false
        root.forumNavigator = navigator
        const opened = openers.open(OpenerRegistry.Forum, navigator.currentItem, [chatId, title, 0])
        root.forumNavigator = null
        return opened
    }
    function inForumPane(navigator) {
        const tab = navigator ? root.tabOf(navigator) : null
        return root.split && tab !== null && tab.tabIndex === MainTabViewModel.Messages
    }
    function registerForumOpeners() {
        // A forum's settings, over the feed that asked (its selected topic and reload).
        openers.setTarget(OpenerRegistry.ForumSettings, (context, chatId, title) => {
            if (!context || !context.model || context.chatId !== chatId)
                return false
            const page = root.pushPage(context, "qrc:/qt/qml/Vesk/Channels/Forum/TopicSettingsView.qml",
                                       {feed: context.model}, true)
            if (page)
                page.membersRequested.connect(id => openers.open(OpenerRegistry.ChatMembers, page, [id]))
            return page !== null
        })
        openers.setTarget(OpenerRegistry.Forum, (context, chatId, title, topicId) => {
            const navigator = root.forumNavigator ? root.forumNavigator : root.navigatorFor(context)
            const tab = navigator ? root.tabOf(navigator) : null
            if (!navigator)
                return false
            const name = title || root.model.chatTitle(chatId)
            const pane = !topicId && root.inForumPane(navigator)
            const key = (pane ? "forumPane-" : "forum-") + chatId
            if (pane && navigator.depth === 2 && tab.chatKey === key)
                return true
            if (root.split && tab && navigator.depth > 1)
                navigator.pop(null, StackView.Immediate)
            const properties = {chatId: chatId, title: name, lastMessageText: ForumOpening.lastMessagePreview(chatId),
                                navigator: navigator, tabBar: root.tabBar}
            if (pane)
                Object.assign(properties, {shell: root, openers: openers})
            else
                properties.initialTopicId = topicId || 0
            const page = navigator.push(pane ? Qt.resolvedUrl("ShellForumPane.qml")
                                             : "qrc:/qt/qml/Vesk/Channels/Forum/TopicChatView.qml", properties,
                                        root.split ? StackView.Immediate : StackView.PushTransition)
            if (!page)
                return false
            if (tab) {
                tab.chatKey = key
                tab.chatId = chatId
            }
            if (pane) {
                page.split = Qt.binding(() => root.split)
                page.feedMade.connect(feed => root.wireForumFeed(feed, navigator, chatId))
                return true
            }
            page.showBack = Qt.binding(() => !root.split)
            page.headerHeight = Qt.binding(() => root.split ? 60 : 48)
            root.wireForumFeed(page, navigator, chatId)
            // The preference now says "chat": the conversation takes the feed's place.
            page.conversationRequested.connect(() => {
                navigator.pop(StackView.Immediate)
                root.openChatPage(navigator, chatId, page.title, null)
            })
            return true
        })
        // A forum conversation's topic mode: the forum pane's feed, or the feed over the
        // conversation, whose way back returns to it.
        openers.setTarget(OpenerRegistry.TopicMode, (context, chatId, topicId) => {
            if (context && context.topicModeHandler) {
                context.topicModeHandler(topicId || 0)
                return true
            }
            const navigator = root.navigatorFor(context)
            if (!navigator)
                return false
            const page = navigator.push("qrc:/qt/qml/Vesk/Channels/Forum/TopicChatView.qml", {
                chatId: chatId, title: (context && context.chat && context.chat.title) || root.model.chatTitle(chatId),
                initialTopicId: topicId || 0, embedded: true, navigator: navigator, tabBar: root.tabBar})
            if (page)
                root.wireForumFeed(page, navigator, chatId)
            return page !== null
        })
    }
    // What a forum's feed opens: links, mini apps, sharing, its search and its settings.
    function wireForumFeed(page, navigator, chatId) {
        page.linkRequested.connect((link, shownText) => openers.openLink(page, link, shownText))
        page.miniAppRequested.connect((botUserId, chat, name, url) =>
            openers.open(OpenerRegistry.MiniApp, page, [botUserId, chat, name, url]))
        page.shareRequested.connect(messageId => openers.forwardMessage(page, chatId, messageId))
        page.searchRequested.connect(() => navigator.push("qrc:/qt/qml/Vesk/Channels/Forum/TopicSearchView.qml",
                                                          {chatId: chatId, navigator: navigator}))
        page.settingsRequested.connect(() => openers.open(OpenerRegistry.ForumSettings, page, [chatId, page.title]))
    }
    // The Channels tab's topic: the forum at that topic, in the pane in the split layout.
    function openChannelsTopic(navigator, chatId, title, topicId) {
        if (!navigator)
            return
        root.forumNavigator = navigator
        openers.open(OpenerRegistry.Forum, navigator.currentItem, [chatId, title, topicId])
        root.forumNavigator = null
    }
    // A forum opened from the chat list in the phone layout shows the topic browser over the
    // list's chats; true when it did.
    function openForumBrowser(context, chatId) {
        if (root.split || !ForumOpening.opensAsFeed(chatId))
            return false
        return openers.open(OpenerRegistry.ForumBrowser, context, [chatId, root.model.chatTitle(chatId)])
    }
    function registerForumBrowserOpeners() {
        openers.setTarget(OpenerRegistry.ForumBrowser, (context, chatId, title) => {
            const page = root.pushPage(context, "qrc:/qt/qml/Vesk/Channels/Forum/ForumTopicBrowserView.qml",
                                       {chatList: root.model.chatList, selectedChatId: chatId}, true)
            if (!page)
                return false
            const navigator = page.navigator
            page.topicRequested.connect((forumId, forumTitle, topicId) => {
                root.forumNavigator = navigator
                openers.open(OpenerRegistry.Forum, page, [forumId, forumTitle, topicId])
                root.forumNavigator = null
            })
            // Any other chat takes the browser's place.
            page.conversationRequested.connect((otherId, otherTitle) => {
                navigator.pop(StackView.Immediate)
                root.openChatPage(navigator, otherId, otherTitle, null)
            })
            return true
        })
    }
    // Bot web apps, in a panel over the window; the page's links and its bot's profile go back
    // through the registry.
    MiniAppOpener {
        id: miniApps
        onLinkRequested: (context, url) => openers.openLink(context || root, url)
        onProfileRequested: (userId, name) => openers.open(OpenerRegistry.Profile, root, [userId, name])
    }
    // The composer's bot menu opens a web-app session in the chat; a reply-keyboard button only
    // its URL.
    function openComposerMiniApp(conversation, botUserId, buttonText, url, fromMenu) {
        if (fromMenu)
            openers.open(OpenerRegistry.MiniApp, conversation, [botUserId, conversation.chatId, buttonText, url])
        else
            openers.open(OpenerRegistry.MiniAppReplyKeyboard, conversation, [botUserId, buttonText, url])
    }
    function registerMiniAppOpeners() {
        openers.setTarget(OpenerRegistry.MiniApp, (context, botUserId, chatId, title, url) => {
            miniApps.open(context || root, botUserId, chatId, title || "", url || "")
            return true
        })
        openers.setTarget(OpenerRegistry.MiniAppReplyKeyboard, (context, botUserId, buttonText, url) => {
            miniApps.openFromReplyKeyboard(context || root, botUserId, buttonText || "", url || "")
            return true
        })
        openers.setTarget(OpenerRegistry.MiniAppLink, (context, botUsername, startParameter, shortName) => {
            miniApps.openLink(context || root, botUsername || "", startParameter || "", shortName || "")
            return true
        })
    }
    // Find people and the creation of groups and channels, on the navigator of the screen that
    // asked; a new chat opens in place of the pages that led to it.
    function registerContactsOpeners() {
        openers.setTarget(OpenerRegistry.FindPeople, (context, showBack) =>
            root.pushPage(context, Qt.resolvedUrl("ShellFindPeoplePage.qml"), {openers: openers, showBack: showBack !== false}, true) !== null)
        openers.setTarget(OpenerRegistry.CreateGroup, (context, showBack) =>
            root.pushPage(context, Qt.resolvedUrl("ShellCreateGroupStartPage.qml"), {shell: root, showBack: showBack !== false}, true) !== null)
        openers.setTarget(OpenerRegistry.CreateChannel, (context, showBack) =>
            root.pushPage(context, Qt.resolvedUrl("ShellCreateChannelPage.qml"), {shell: root, showBack: showBack !== false}, true) !== null)
    }
    // The channel feed and a channel post, on the navigator of the screen that asked (the
    // shown tab's when none); what their posts open goes through the openers.
    function registerChannelOpeners() {
        openers.setTarget(OpenerRegistry.ChannelFeed, (context, channels) => root.pushChannelFeed(context, channels))
        // A post is pushed over the page that asked, with a back button; in the split layout a
        // post of a feed that fills the pane takes the feed's place there instead.
        openers.setTarget(OpenerRegistry.ChannelPost, (context, chatId, messageId, detail) => {
            const navigator = root.navigatorFor(context)
            if (!navigator)
                return false
            const inPane = root.split && context && context.embedded === true
            if (inPane && navigator.depth > 1)
                navigator.pop(null, StackView.Immediate)
            const page = navigator.push(Qt.resolvedUrl("ShellChannelPostPage.qml"), {shell: root, chatId: chatId, messageId: messageId,
                                        detail: detail || null, showBack: !inPane, navigator: navigator})
            if (page && inPane)
                page.showBack = Qt.binding(() => !root.split)
            return page !== null
        })
    }
    // Over a tab's first page in the split layout the feed fills the pane, with nothing to
    // go back to.
    function pushChannelFeed(context, channels) {
        const navigator = root.navigatorFor(context)
        const overFirstPage = navigator !== null && navigator.depth === 1
        const page = root.pushPage(context, Qt.resolvedUrl("ShellChannelFeedPage.qml"),
                                   {shell: root, openers: openers, initialChannels: channels}, true)
        if (page && overFirstPage) {
            page.embedded = Qt.binding(() => root.split)
            page.title = Qt.binding(() => page.embedded ? "tabFriendMoments" : "tabMoments")
        }
        return page !== null
    }
    function wireChannelPage(page) {
        page.openImages.connect(viewer => openers.open(OpenerRegistry.ImageViewer, page, viewer))
        page.playVideo.connect(video => openers.open(OpenerRegistry.VideoPlayer, page, video))
        page.openChat.connect(chat => openers.open(OpenerRegistry.Chat, page, chat))
        page.forward.connect((chatId, messageId) => openers.forwardMessage(page, chatId, messageId))
    }
    // The new chat's conversation over the navigator's first page only.
    function openCreatedChat(navigator, chatId, title) {
        if (!navigator)
            return
        navigator.pop(null, StackView.Immediate)
        root.openChatPage(navigator, chatId, title, null)
    }
    // The sheets of the conversation a screen belongs to: its own, or those of the conversation
    // under a chat information page, which closes to show them.
    function conversationSheets(context) {
        if (!context)
            return null
        if (context.sheets)
            return context.sheets
        const conversation = context.conversation
        if (!conversation || !conversation.sheets)
            return null
        if (context.navigator && context.navigator.currentItem === context)
            context.navigator.pop()
        return conversation.sheets
    }

    ImageSaveAction {
        id: imageSave
    }

    // The chat picker a link asks for (a bot to add to a group, a text to share).
    Component {
        id: linkChatPicker
        Item {
            id: pickerPage
            property ChatPickerModel picker: null
            property StackView navigator: null
            Loader {
                anchors.fill: parent
                active: pickerPage.picker !== null
                sourceComponent: ChatPickerPage { picker: pickerPage.picker }
            }
        }
    }

    // A view made from its address at its first use, so the start loads none of its views.
    function lazyComponent(url) {
        const component = Qt.createComponent(url)
        if (component.status !== Component.Ready)
            console.warn("vesk: view could not be made:", url, component.errorString())
        return component
    }
    // The conversation's page, made from its address: the start loads none of its views.
    property Component chatPage: null
    readonly property url chatPageUrl: Qt.resolvedUrl("ShellChatPage.qml")
    function chatPageComponent() {
        if (!chatPage || chatPage.status === Component.Error)
            chatPage = Qt.createComponent(chatPageUrl)
        else if (chatPage.status === Component.Loading)
            chatPage = Qt.createComponent(chatPageUrl) // finishes the load under way at once
        if (chatPage.status !== Component.Ready)
            console.warn("vesk: the conversation page could not be made:", chatPage.errorString())
        return chatPage
    }
    // Once the first screen is drawn and the pointer moves over the window, the conversation's
    // views load in the background, so that the first chat opens about as soon as before.
    property bool pointerMoved: false
    function preloadChatPage() {
        if (!chatPage && FirstScreen.marked && pointerMoved)
            chatPage = Qt.createComponent(chatPageUrl, Component.Asynchronous)
    }
    Connections {
        target: FirstScreen
        function onMarkedChanged() { root.preloadChatPage() }
    }

    // The side drawer with the own profile panel, its entries, the emoji status picker and
    // the location detail.
    DrawerController {
        id: sideDrawer
        objectName: "sideDrawer"
        onChanged: isOpen ? profileDrawer.open() : profileDrawer.close()
    }
    Drawer {
        id: profileDrawer
        objectName: "profileDrawer"
        edge: Qt.LeftEdge
        width: Math.min(380, Math.round(root.width * 0.86))
        height: root.height
        // Opened by the own avatar only, not by a swipe from the edge.
        dragMargin: 0
        padding: 0
        onClosed: if (sideDrawer.isOpen) sideDrawer.close()
        // Made at the first opening and kept, so that a confirmation it asks for outlives
        // the drawer closing.
        onAboutToShow: {
            if (!panelLoader.item)
                panelLoader.setSource(Qt.resolvedUrl("ShellProfilePanel.qml"),
                                      {shell: root, openers: openers, drawerController: sideDrawer})
        }
        Loader {
            id: panelLoader
            anchors.fill: parent
        }
    }
    // Closes the drawer, then opens what it asked for with the context drawerPage gives.
    function fromDrawer(open) {
        sideDrawer.close()
        open(root.drawerPage())
    }
    // Where a page of the drawer opens: in the split layout the Messages tab, whose detail
    // pane shows it in place of the open chat; else over the shown tab.
    function drawerPage() {
        if (!root.split)
            return root
        root.model.showTab(MainTabViewModel.Messages)
        const navigator = root.navigatorOf(MainTabViewModel.Messages)
        if (!navigator)
            return root
        if (navigator.depth > 1)
            navigator.pop(null, StackView.Immediate)
        return root.tabOf(navigator)
    }
    // A module of the panel: in the detail pane without a back button when the window is
    // split, else as a page with one.
    function openProfileModule(panel, module) {
        const model = panel.model
        const inPane = root.split
        sideDrawer.close()
        const context = root.drawerPage()
        switch (module) {
        case "album": {
            const navigator = root.navigatorFor(context)
            if (!navigator)
                return false
            const page = navigator.push(Qt.resolvedUrl("ShellAlbumPage.qml"), {openers: openers, userId: model.userId, showBack: !inPane, navigator: navigator})
            return page !== null
        }
        case "saved":
            return openers.open(OpenerRegistry.Chat, context, [model.savedChatId, L10n.Strings.tr("savedMessagesTitle"), null])
        case "readLater":
            return openers.open(OpenerRegistry.ReadLaterInbox, context, [!inPane])
        case "files":
            return openers.open(OpenerRegistry.SharedMedia, context,
                                [0, L10n.Strings.tg("topicPostContentFile"), 1, "topicPostContentFile", {hideTabs: false, showBack: !inPane}])
        case "videos":
            return openers.open(OpenerRegistry.SharedMedia, context,
                                [0, L10n.Strings.tg("sharedMediaVideos"), 4, "sharedMediaVideos", {hideTabs: true, showBack: !inPane}])
        }
        return false
    }
    function registerProfileOpeners() {
        openers.setTarget(OpenerRegistry.EmojiStatusPicker, (context, statusId) => {
            const layer = root.Overlay.overlay
            if (!layer)
                return false
            const sheet = root.lazyComponent("qrc:/qt/qml/Vesk/Profile/EmojiStatusPicker.qml").createObject(layer, {
                currentStatus: String(statusId || "0"), context: context || root})
            if (!sheet)
                return false
            sheet.closed.connect(() => sheet.destroy())
            sheet.open()
            return true
        })
        // Shared media of a chat, or of all chats (chat id 0), over the page that asked.
        openers.setTarget(OpenerRegistry.SharedMedia, (context, chatId, title, tab, titleKey, options) =>
            root.pushPage(context, Qt.resolvedUrl("ShellSharedMediaPage.qml"), {openers: openers, 
                chatId: chatId, title: title || "", initialTab: tab || 0, titleKey: titleKey || "sharedMediaPhotosAndVideos",
                hideTabs: options ? options.hideTabs === true : false,
                showBack: options ? options.showBack !== false : true}, true) !== null)
        openers.setTarget(OpenerRegistry.Location, (context, chatId, messageId, place) => {
            if (!place)
                return false
            return root.pushPage(context, "qrc:/qt/qml/Vesk/Chat/Media/LocationDetailView.qml", {
                latitude: place.latitude, longitude: place.longitude, venueTitle: place.title || "",
                venueAddress: place.address || "", chatId: chatId}, true) !== null
        })
    }

    // Escape, the arrows, Enter and Ctrl+F reach the item with the keyboard first and come
    // here only when nothing on the way takes them: a menu's Escape, the search's arrows and
    // Enter, the open chat's Ctrl+F. Window shortcuts stand in while nothing below this view
    // has the keyboard.
    readonly property bool keysFromWindow: {
        const item = Window.activeFocusItem
        return item !== root && (item === null || model.isInside(root, item))
    }
    Keys.onPressed: event => event.accepted = root.handleKey(event.key, event.modifiers)
    function handleKey(key, modifiers) {
        // A sheet or dialog over the view takes the keys; the view's own yield.
        if (KeyLayers.covered(Window.activeFocusItem || root))
            return false
        const plain = (modifiers & ~Qt.KeypadModifier) === Qt.NoModifier
        if (key === Qt.Key_F && modifiers === Qt.ControlModifier) {
            openers.open(OpenerRegistry.Search, root, [])
            return true
        }
        if (!plain)
            return false
        switch (key) {
        case Qt.Key_Escape:
            closeOnEscape()
            return true
        case Qt.Key_Up:
            navigate(-1)
            return true
        case Qt.Key_Down:
            navigate(1)
            return true
        case Qt.Key_Return:
        case Qt.Key_Enter:
            activate()
            return true
        }
        return false
    }
    Shortcut {
        sequences: ["Escape"]
        enabled: root.keysFromWindow
        onActivated: root.closeOnEscape()
    }
    // Escape while the split video pane is up closes the pane's video, not the page below.
    function closeOnEscape() {
        if (!VideoSplitController.closeKeepingPosition())
            onWillPop()
    }
    Shortcut {
        sequences: ["Ctrl+F"]
        enabled: root.keysFromWindow
        onActivated: openers.open(OpenerRegistry.Search, root, [])
    }
    Shortcut {
        sequences: ["Up"]
        enabled: root.keysFromWindow
        onActivated: root.navigate(-1)
    }
    Shortcut {
        sequences: ["Down"]
        enabled: root.keysFromWindow
        onActivated: root.navigate(1)
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: root.keysFromWindow
        onActivated: root.activate()
    }
    Repeater {
        model: 4
        delegate: Item {
            required property int index
            Shortcut {
                sequences: ["Ctrl+" + (index + 1)]
                onActivated: root.model.select(index)
            }
        }
    }
    function activate() {
        const inField = focusInTextField()
        const handOver = split && holdListFocus && !inField
        holdListFocus = false
        model.activateChatListSelection(inField)
        // Enter on the list of the split layout moves the keyboard into the open chat.
        if (handOver) {
            const navigator = navigatorOf(MainTabViewModel.Messages)
            if (navigator && navigator.depth > 1)
                Qt.callLater(() => model.focusNamedItem(navigator.currentItem, "composerField"))
        }
    }
    function navigate(delta) {
        const inField = focusInTextField()
        if (split && !inField && shownIndex === MainTabViewModel.Messages)
            holdListFocus = true
        model.navigateChatList(delta, inField)
    }
    Shortcut {
        sequences: ["Ctrl+=", "Ctrl+Shift+=", "Ctrl++", "Ctrl+Shift++"]
        onActivated: root.model.zoom(0.1)
    }
    Shortcut {
        sequences: ["Ctrl+-"]
        onActivated: root.model.zoom(-0.1)
    }
    Shortcut {
        sequences: ["Ctrl+0"]
        onActivated: root.model.resetZoom()
    }

    // The settings: the hub with its pages over the shown tab (argument: a page's route, or
    // empty for the hub). Pages the settings do not hold go to their own targets.
    signal logOutRequested()
    Item {
        Component.onCompleted: root.registerSettingsOpeners()
    }
    function registerSettingsOpeners() {
        openers.setTarget(OpenerRegistry.Settings, (context, route) => {
            const navigator = root.navigatorFor(context)
            if (!navigator)
                return false
            const current = navigator.currentItem
            if (current && current.objectName === "settingsShell") {
                if (route)
                    current.openTop(route)
                return true
            }
            return navigator.push(Qt.resolvedUrl("ShellSettingsPage.qml"),
                                  {shell: root, openers: openers, initialRoute: route || "", navigator: navigator}) !== null
        })
        // The settings pages that entries inside and outside the settings open.
        const pages = [[OpenerRegistry.AppLockSettings, "app_lock"],
                       [OpenerRegistry.KeywordBlockerSettings, "keyword_blocker"],
                       [OpenerRegistry.CleanModeSettings, "feature"]]
        for (const [target, route] of pages)
            openers.setTarget(target, context => root.openInSettings(context, route))
        // The about page's review row: the system's review, whose failures are not shown.
        openers.setTarget(OpenerRegistry.ReviewPrompt, () => {
            root.model.openReview()
            return true
        })
        // The backup list with its switch and actions, and the custom API credentials, over
        // the page that asked.
        openers.setTarget(OpenerRegistry.AccountBackup, context =>
            root.pushOver(context, Qt.resolvedUrl("ShellAccountBackupPage.qml"),
                          {auth: root.auth, accountStore: root.accountStore}))
        openers.setTarget(OpenerRegistry.ApiCredentials, context =>
            root.pushOver(context, Qt.resolvedUrl("ShellApiCredentialsPage.qml"), {}))
        root.registerSummaryOpeners()
        root.registerAccountOpeners()
        root.registerAppearanceOpeners()
    }
    // The profile and account pages: reached from outside the settings through the settings
    // shell, and the image editor and login QR scanner that they open.
    function registerAccountOpeners() {
        const pages = [[OpenerRegistry.ProfileEditor, "edit_profile"],
                       [OpenerRegistry.NotificationSettings, "notifications"],
                       [OpenerRegistry.ActiveSessions, "sessions"],
                       [OpenerRegistry.BlockedUsers, "blocked"],
                       [OpenerRegistry.AutoDeleteSettings, "auto_delete"]]
        for (const [target, route] of pages)
            openers.setTarget(target, context => root.openInSettings(context, route))
        openers.setTarget(OpenerRegistry.AvatarEditor, context => {
            const layer = root.Overlay.overlay
            if (!layer || !context || !context.avatarSource)
                return false
            const editor = root.lazyComponent("qrc:/qt/qml/Vesk/Chat/Media/ImageEditView.qml").createObject(layer, {
                objectName: "avatarImageEditor", path: context.avatarSource, avatarMode: true, z: 900})
            if (!editor)
                return false
            editor.anchors.fill = layer
            // Hidden at once; the object goes when the event loop next deletes.
            const dismiss = () => { editor.visible = false; editor.destroy() }
            editor.finished.connect(path => { context.avatarEdited(path); dismiss() })
            editor.closed.connect(dismiss)
            return true
        })
        openers.setTarget(OpenerRegistry.LoginQrScanner, context => {
            const view = context && context.StackView.view ? context.StackView.view : root.navigatorFor(context)
            if (!view)
                return false
            const scanner = view.push(Qt.resolvedUrl("ShellQrScannerPage.qml"), {})
            if (!scanner)
                return false
            scanner.finished.connect(result => {
                if (result === true && context && context.loginScanned)
                    context.loginScanned()
            })
            return true
        })
    }
    // A page the settings hold: inside the settings the context is in (in the detail pane
    // for a hub row, else over the asking page), otherwise the settings open on its route.
    function openInSettings(context, route) {
        let shell = context
        while (shell && shell.objectName !== "settingsShell")
            shell = shell.parent
        if (shell)
            return shell.showPage(shell.layout.pageUrl(route), context)
        return openers.open(OpenerRegistry.Settings, context, [route])
    }
    // A page pushed on the navigator of the asking page, else on the shown tab's.
    function pushOver(context, url, properties) {
        const view = context && context.StackView.view ? context.StackView.view : root.navigatorFor(context)
        return view ? view.push(url, properties) !== null : false
    }
    // The appearance, display, translation and summary pages: in the settings' detail pane
    // when the settings ask for them there, else over the page that asked.
    function registerAppearanceOpeners() {
        const pages = [[OpenerRegistry.AppearanceSettings, "qrc:/qt/qml/Vesk/Settings/AppearanceView.qml"],
                       [OpenerRegistry.DisplayOptions, "qrc:/qt/qml/Vesk/Settings/DisplaySettingsView.qml"],
                       [OpenerRegistry.TranslationSettings, "qrc:/qt/qml/Vesk/Translation/TranslationSettingsView.qml"],
                       [OpenerRegistry.SummarySettings, "qrc:/qt/qml/Vesk/Summary/SummarySettingsView.qml"]]
        for (const [target, url] of pages) {
            openers.setTarget(target, context => {
                let shell = context
                while (shell && shell.objectName !== "settingsShell")
                    shell = shell.parent
                if (shell)
                    return shell.showPage(url, context)
                return root.pushPage(context, url, {}, false) !== null
            })
        }
    }
    // The summary's sheet, entry menu and daily summary sheet.
    function registerSummaryOpeners() {
        // The conversation's header (chat id only) leads through the entry menu, which offers
        // the daily summary to the chat's administrators; chat information opens the sheet.
        openers.setTarget(OpenerRegistry.Summary, (context, chatId, title) => {
            const layer = root.Overlay.overlay
            if (!layer)
                return false
            const name = title !== undefined ? title : root.model.chatTitle(chatId)
            if (title === undefined) {
                const entry = root.lazyComponent("qrc:/qt/qml/Vesk/Summary/SummaryEntryMenu.qml").createObject(layer, {chatId: chatId, chatTitle: name})
                if (entry)
                    entry.forwardRequested.connect(root.pickSummaryForward)
                return entry !== null
            }
            const sheet = root.lazyComponent("qrc:/qt/qml/Vesk/Summary/SummarySheet.qml").createObject(layer, {chatId: chatId, chatTitle: name})
            if (!sheet)
                return false
            sheet.forwardRequested.connect(() => root.pickSummaryForward(sheet))
            sheet.open()
            return true
        })
    }
    // The chat a summary is forwarded to, picked over the sheet.
    function pickSummaryForward(sheet) {
        const layer = root.Overlay.overlay
        if (layer)
            summaryForwardPicker.createObject(layer, {sheet: sheet}).open()
    }
    Component {
        id: summaryForwardPicker
        Popup {
            id: forwardPopup
            objectName: "summaryForwardPicker"
            property var sheet: null
            readonly property ChatPickerModel picker: openers.makeChatPicker("chatForwardToTitle")
            parent: Overlay.overlay
            modal: true
            padding: 0
            width: parent ? parent.width : 480
            height: parent ? parent.height : 640
            onClosed: forwardPopup.destroy()
            // The text goes as it is: no forward switches.
            Component.onCompleted: picker.showForwardOptions = false
            contentItem: ChatPickerPage {
                picker: forwardPopup.picker
            }
            Connections {
                target: forwardPopup.picker
                function onChatPicked(chatId, title) {
                    if (forwardPopup.sheet)
                        forwardPopup.sheet.model.forwardTo(chatId, title)
                    forwardPopup.close()
                }
                function onCancelled() { forwardPopup.close() }
            }
        }
    }

    // The Moments tab's targets, the stories, and the read-later list. In the split layout a
    // target of the hub replaces what the detail pane shows; otherwise it is pushed.
    function openMomentsTarget(hub, target, args) {
        const navigator = hub.navigator
        if (root.split && navigator && navigator.depth > 1)
            navigator.pop(null, StackView.Immediate)
        if (target < 0)
            return root.pushPage(hub, Qt.resolvedUrl("ShellStoriesPage.qml"), {openers: openers, showBack: !root.split}, true) !== null
        return openers.open(target, hub, args)
    }
    function registerMomentsOpeners() {
        // (chat id, story id or 0[, the story ids to show]): the viewer over the whole window.
        openers.setTarget(OpenerRegistry.Stories, (context, chatId, storyId, storyIds) => {
            const layer = root.Overlay.overlay
            if (!layer)
                return false
            const ids = storyIds ? storyIds : []
            // Made from its address at the first story shown: the start loads no player.
            const component = Qt.createComponent("qrc:/qt/qml/Vesk/Moments/StoryViewerView.qml")
            const viewer = component.status === Component.Ready
                ? component.createObject(layer, {chatId: chatId, storyIds: ids, startStoryId: storyId || 0, z: 900})
                : null
            if (!viewer) {
                console.warn("vesk: the story viewer could not be made:", component.errorString())
                return false
            }
            viewer.anchors.fill = layer
            viewer.closed.connect(() => viewer.destroy())
            return true
        })
        openers.setTarget(OpenerRegistry.ReadLater, (context, chatId, messageId) => {
            ReadLater.save(context, context && context.chat ? context.chat : null, chatId, messageId)
            return true
        })
        openers.setTarget(OpenerRegistry.ReadLaterInbox, (context, showBack) =>
            root.pushPage(context, Qt.resolvedUrl("ShellReadLaterPage.qml"), {openers: openers, showBack: showBack !== false}, true) !== null)
    }
}
