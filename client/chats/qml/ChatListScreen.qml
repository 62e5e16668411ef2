import QtQuick
import QtQuick.Controls
import Qt.labs.qmlmodels
import Vesk.Theme
import Vesk.Components
import Vesk.Chats
import Vesk.L10n as L10n

// The user's chats: the header, the search pill, the archive row and the chat rows, with
// the context menu, the folder and plus menus, and the pages opened from here (search,
// archive). Opening a chat is reported through chatActivated with the chat's id (and
// messageActivated for a found message); the shell decides where it opens.
Item {
    id: root
    required property ChatListViewModel viewModel
    // The shell's commands; none is allowed.
    property ChatListController controller: null
    // The chat shown beside the list (split layout); 0 for none.
    property var selectedChatId: 0
    // The side drawer the own avatar opens.
    property DrawerController drawer: null
    property real topInset: 0
    // Pages open beside the list (the split layout's detail pane), where they have no back.
    property bool pagesBesideList: false
    // Opens a plus menu entry's screen (called with the entry's key); without one the entry
    // opens its placeholder page.
    property var createHandler: null
    signal chatActivated(var chatId)
    signal messageActivated(var chatId, var messageId)
    signal proxySettingsRequested()
    // The own avatar was tapped while no drawer is given: the own profile.
    signal profileRequested()
    // The own emoji status was tapped, to change it.
    signal emojiStatusPickerRequested(string customEmojiId)
    // A bot's main mini app, from its row's Open chip.
    signal miniAppRequested(var botUserId, var chatId, string title)

    property bool plusMenuOpen: false
    property bool filterMenuOpen: false
    property var contextMenu: null
    // Where pages open: the shell's navigator when given, else the screen's own stack.
    property StackView navigator: StackView.view ? StackView.view : pages
    readonly property bool searchShown: DisplaySettings.showChatListSearch
    readonly property int archiveIndex: listState.archiveIndex
    readonly property bool archiveTop: listState.archiveAtTop

    ChatListScreenState {
        id: listState
        viewModel: root.viewModel
        controller: root.controller
        selectedChatId: Number(root.selectedChatId || 0)
        contextItem: root
        searchShown: root.searchShown
        listHeight: list.height
        listOffset: list.contentY - list.originY
        listMaxOffset: Math.max(0, list.contentHeight - list.height)
        listAttached: list.count > 0 && list.contentHeight > 0
        onChatOpened: chatId => root.chatActivated(chatId)
        onSearchRequested: root.openSearch()
        onScrollTo: (offset, duration) => {
            scroller.stop()
            scroller.to = list.originY + offset
            scroller.duration = duration
            scroller.start()
        }
    }
    Component.onCompleted: Qt.callLater(listState.start)

    // The list with its rows (or with no chats to show) is a first screen of the start.
    readonly property bool rowsShown: Window.window !== null && root.visible && !root.viewModel.isInitialLoading
                                      && (list.count > 0 || root.viewModel.count === 0)
    onRowsShownChanged: if (rowsShown) FirstScreen.shown(Window.window)

    // The folder tab returns to All when the folder setting goes off.
    Connections {
        target: DisplaySettings
        function onShowChatFolderFilterChanged() {
            if (!DisplaySettings.showChatFolderFilter)
                Qt.callLater(() => { if (!DisplaySettings.showChatFolderFilter && !root.viewModel.isAllFilter) root.viewModel.selectAllFilter() })
        }
    }

    // The page's back button (named by backProperty) follows the layout.
    function openPage(url, properties, backProperty) {
        properties[backProperty] = !root.pagesBesideList
        const page = root.navigator.push(url, properties)
        if (page)
            page[backProperty] = Qt.binding(() => !root.pagesBesideList)
        return page
    }
    function closeDropdowns() {
        plusMenuOpen = false
        filterMenuOpen = false
    }
    function openSearch() {
        const page = openPage("qrc:/qt/qml/Vesk/Chats/SearchView.qml", { client: root.viewModel.client }, "showBack")
        if (page) {
            page.chatActivated.connect(chatId => root.chatActivated(chatId))
            page.messageActivated.connect((chatId, messageId) => root.messageActivated(chatId, messageId))
        }
    }
    function openArchive() {
        const page = openPage("qrc:/qt/qml/Vesk/Chats/ArchivedChatsView.qml",
                              { chats: root.viewModel.archiveSnapshot(), viewModel: root.viewModel }, "showsBack")
        if (page)
            page.chatActivated.connect(chatId => root.chatActivated(chatId))
    }
    // A tap beside an open dropdown closes it; on the other header button it opens that one.
    function dropdownBarrierTapped(scenePoint) {
        const button = header.buttonAt(scenePoint)
        plusMenuOpen = button === "plus" && !plusMenuOpen
        filterMenuOpen = button === "filter" && !filterMenuOpen
    }
    function openCreatePlace(key) {
        const icons = { chatListCreateGroup: "group", chatListCreateChannel: "channel", chatListAddFriendOrGroup: "person" }
        if (icons[key] === undefined)
            return
        if (root.createHandler) {
            root.createHandler(key)
            return
        }
        // The place of a plus menu entry; its screens belong to later parts of the app.
        openPage("qrc:/qt/qml/Vesk/Chats/CreatePlacePage.qml", { titleKey: key, icon: icons[key] }, "showsBack")
    }
    function showContextMenu(chatId, scenePoint) {
        closeDropdowns()
        const actions = listState.actionsFor(chatId)
        if (actions.length === 0)
            return
        const p = listState.menuPosition(scenePoint.x, scenePoint.y, root.width, root.height, root.topInset, 0, actions.length)
        contextMenu = { chatId: chatId, actions: actions, position: p }
    }

    // The screen itself; hidden under a page opened over it once that page is in place.
    Item {
        id: content
        anchors.fill: parent
        visible: pages.depth === 0 || pages.busy

        Rectangle {
            anchors.fill: parent
            color: AppColors.background
        }

        ChatListHeader {
            id: header
            z: 2
            width: parent.width
            listState: listState
            viewModel: root.viewModel
            topInset: root.topInset
            onAvatarTapped: root.drawer ? root.drawer.open() : root.profileRequested()
            onEmojiStatusTapped: id => root.emojiStatusPickerRequested(id)
            onProxyTapped: root.proxySettingsRequested()
            onFilterTapped: { root.filterMenuOpen = true; root.plusMenuOpen = false }
            onPlusTapped: { root.plusMenuOpen = true; root.filterMenuOpen = false }
        }

        Component {
            id: pillComponent
            Item {
                width: ListView.view ? ListView.view.width : root.width
                height: 50
                SearchPill {
                    objectName: "searchPill"
                    x: 16
                    y: 8
                    width: parent.width - 32
                    onTapped: root.openSearch()
                }
            }
        }

        // In top placement the pill stays above the list.
        Loader {
            id: fixedPill
            anchors.top: header.bottom
            width: parent.width
            height: active ? 50 : 0
            active: root.searchShown && root.archiveTop
            sourceComponent: pillComponent
        }

        HoverHandler {
            id: listHover
        }

        ChatListItemsModel {
            id: items
            source: root.viewModel
            archiveIndex: root.archiveIndex
        }

        ListView {
            id: list
            objectName: "chatList"
            anchors.top: fixedPill.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            visible: root.viewModel.count > 0 && !items.hidden
            clip: true
            model: items
            reuseItems: true
            cacheBuffer: 320
            boundsBehavior: Flickable.StopAtBounds
            header: root.searchShown && !root.archiveTop ? pillComponent : null
            ScrollBar.vertical: DesktopScrollBar { policy: ScrollBar.AlwaysOn }
            onContentYChanged: listState.onScrolled()
            onContentHeightChanged: listState.onScrolled()

            // The row under the pointer, in content coordinates; a row's own hover would stay
            // on every row that a wheel turn moves from under a still pointer. The pointer is
            // followed outside the list, where a still pointer stays still.
            readonly property real pointerY: listHover.hovered ? listHover.point.position.y - y : -1
            readonly property real pointerContentY: pointerY >= 0 && pointerY < height ? contentY + pointerY : -1

            NumberAnimation {
                id: scroller
                target: list
                property: "contentY"
                easing.type: Easing.OutCubic
            }

            // The top placement opens with the archive row scrolled away, once each time it starts.
            property bool topOffsetApplied: false
            function applyTopOffset() {
                if (!root.archiveTop) {
                    topOffsetApplied = false
                    return
                }
                if (topOffsetApplied || count === 0)
                    return
                topOffsetApplied = true
                if (contentY - originY < 32.25)
                    contentY = originY + Math.min(64.5, Math.max(0, contentHeight - height))
            }
            onCountChanged: Qt.callLater(applyTopOffset)
            Connections {
                target: root
                function onArchiveTopChanged() { Qt.callLater(list.applyTopOffset) }
            }

            delegate: DelegateChooser {
                role: "isArchive"
                DelegateChoice {
                    roleValue: true
                    ArchiveRow {
                        objectName: "archiveRow"
                        width: ListView.view.width
                        archived: root.viewModel.archivedChats
                        onOpened: root.openArchive()
                        onMarkAllReadRequested: root.viewModel.markAllRead()
                    }
                }
                DelegateChoice {
                    roleValue: false
                    ChatRow {
                        id: chatRow
                        required property var model
                        objectName: "chatRow"
                        width: ListView.view.width
                        row: model
                        hovered: list.pointerContentY >= chatRow.y && list.pointerContentY < chatRow.y + chatRow.height
                        selected: Number(root.selectedChatId || 0) === model.chatId && model.chatId !== 0
                        badgeClearable: true
                        joinEnabled: model.isProxySponsored === true
                        onMarkReadRequested: root.viewModel.markRead(model.chatId)
                        onJoinRequested: root.viewModel.joinSponsoredChat(model.chatId)
                        onMiniAppRequested: root.miniAppRequested(model.userId, model.chatId, model.title)
                        property bool pressedLong: false
                        Rectangle {
                            anchors.fill: parent
                            color: "black"
                            opacity: chatRow.pressedLong ? 0.08 : 0
                        }
                        TapHandler {
                            acceptedButtons: Qt.LeftButton
                            onTapped: listState.openChat(chatRow.model.chatId)
                            onLongPressed: chatRow.pressedLong = true
                            onPressedChanged: if (!pressed) chatRow.pressedLong = false
                        }
                        TapHandler {
                            acceptedButtons: Qt.RightButton
                            onTapped: (point) => root.showContextMenu(chatRow.model.chatId, chatRow.mapToItem(root, point.position.x, point.position.y))
                        }
                    }
                }
            }
        }

        // While the first chats load.
        Column {
            objectName: "skeleton"
            anchors.top: fixedPill.bottom
            width: parent.width
            visible: root.viewModel.count === 0 && root.viewModel.isInitialLoading && !items.hidden
            Loader {
                active: root.searchShown
                width: parent.width
                sourceComponent: pillComponent
            }
            Repeater {
                model: listState.rowsPerScreen
                ChatRowSkeleton { width: root.width }
            }
        }

        // No chats.
        Flickable {
            anchors.top: fixedPill.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            visible: (root.viewModel.count === 0 && !root.viewModel.isInitialLoading) || items.hidden
            contentHeight: emptyColumn.height
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: emptyColumn
                width: parent.width
                Loader {
                    active: root.searchShown
                    width: parent.width
                    sourceComponent: pillComponent
                }
                EmptyState {
                    objectName: "emptyChats"
                    width: parent.width
                    height: Math.max(180, list.height - (root.searchShown ? 50 : 0))
                    compact: true
                    icon: "chat"
                    message: "chatListNoChats"
                }
            }
        }
    }

    Loader {
        anchors.fill: parent
        z: 5
        active: root.plusMenuOpen
        sourceComponent: PlusMenu {
            objectName: "plusMenu"
            topInset: root.topInset
            onCloseRequested: point => root.dropdownBarrierTapped(point)
            // After the tap is delivered: the menu it lands on goes away.
            onChosen: key => Qt.callLater(() => { root.plusMenuOpen = false; root.openCreatePlace(key) })
        }
    }
    Loader {
        anchors.fill: parent
        z: 5
        active: root.filterMenuOpen && DisplaySettings.showChatFolderFilter
        sourceComponent: ChatFilterMenu {
            objectName: "filterMenu"
            topInset: root.topInset
            viewModel: root.viewModel
            onCloseRequested: point => root.dropdownBarrierTapped(point)
            onSelected: index => Qt.callLater(() => { root.filterMenuOpen = false; root.viewModel.selectFilterAt(index) })
        }
    }
    Loader {
        anchors.fill: parent
        z: 6
        active: root.contextMenu !== null
        // Escape reaches the menu once it is in the scene.
        onLoaded: item.forceActiveFocus()
        sourceComponent: ChatContextMenu {
            objectName: "contextMenuOverlay"
            // Taken once: the menu keeps its entries while it closes.
            actions: root.contextMenu ? root.contextMenu.actions : []
            position: root.contextMenu ? root.contextMenu.position : Qt.point(0, 0)
            onCloseRequested: root.contextMenu = null
            onChosen: actionId => {
                const chatId = root.contextMenu.chatId
                root.contextMenu = null
                listState.runAction(chatId, actionId)
            }
        }
    }
    // A chat that leaves the list takes its open menu with it.
    Connections {
        target: root.viewModel
        function onChanged() {
            if (root.contextMenu !== null && !listState.isListed(root.contextMenu.chatId))
                root.contextMenu = null
        }
    }

    // Pages when the screen is not on a navigator of the shell.
    StackView {
        id: pages
        objectName: "chatListPages"
        anchors.fill: parent
        z: 10
        visible: depth > 0
    }
}
