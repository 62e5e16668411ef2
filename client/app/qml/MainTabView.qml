import QtQuick
import QtQuick.Controls
import Vesk.App
import Vesk.Theme
import Vesk.Components
import Vesk.Chats
import Vesk.Chat.Conversation

// The signed-in account's main view: the tab pages, each with its own navigator that keeps
// its pages while other tabs show, the floating tab bar over each tab's first page, and the
// main window's keyboard commands.
Item {
    id: root
    objectName: "mainTabView"
    required property MainTabViewModel model

    readonly property int shownIndex: model.tabs.length > 0 ? model.tabs[model.selectedPosition].index : -1

    // The navigator of a tab, once its page exists.
    function navigatorOf(index) {
        const loader = pages.itemAt(index)
        return loader && loader.item ? loader.item.navigator : null
    }

    // Opens a chat's place in a navigator; the one place where chats are pushed.
    function openChatPage(navigator, chatId, title, messageId) {
        return navigator.push(chatPage, {chatId: chatId, title: title, focusMessageId: messageId,
                                         navigator: navigator})
    }

    // Escape: closes the selected tab's top page; true when there was nothing to close.
    function onWillPop() {
        const navigator = navigatorOf(shownIndex)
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
                if (navigator.depth > 1)
                    navigator.pop(null, StackView.Immediate)
                root.openChatPage(navigator, chatId, title, messageId)
            })
        }
    }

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

    Component {
        id: tabPageComponent
        Item {
            id: tab
            readonly property int tabIndex: parent ? parent.tabIndex : 0
            readonly property alias navigator: navigator
            readonly property var item: root.model.tabs.find(t => t.index === tabIndex)

            StackView {
                id: navigator
                objectName: "tabNavigator" + tab.tabIndex
                anchors.fill: parent
                initialItem: shell
            }

            Component {
                id: shell
                // The tab's first page with the tab bar floating over its bottom edge;
                // pages pushed over it cover the bar.
                Item {
                    objectName: "tabShell" + tab.tabIndex
                    Rectangle {
                        anchors.fill: parent
                        color: AppColors.background
                    }
                    Loader {
                        anchors.fill: parent
                        anchors.bottomMargin: 60
                        sourceComponent: tab.tabIndex === MainTabViewModel.Messages ? messagesRoot : emptyRoot
                    }
                    FloatingTabBar {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: implicitHeight
                        tabs: root.model.tabs
                        selectedPosition: root.model.selectedPosition
                        unreadCount: root.model.badgeCount
                        onSelected: position => root.model.select(position)
                        onClearUnread: root.model.chatListController.markAllRead()
                    }
                }
            }
            Component {
                id: messagesRoot
                ChatListScreen {
                    viewModel: root.model.chatList
                    controller: root.model.chatListController
                    navigator: tab.navigator
                    onChatActivated: chatId => root.openChatPage(tab.navigator, chatId, root.model.chatTitle(chatId), null)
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

    Component {
        id: chatPage
        ConversationScreen {
            objectName: "chatPlacePage"
        }
    }

    Shortcut {
        sequences: ["Escape"]
        onActivated: root.onWillPop()
    }
    Shortcut {
        sequences: ["Ctrl+F"]
        onActivated: root.model.openSearch()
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
    Shortcut {
        sequences: ["Up"]
        onActivated: root.model.navigateChatList(-1, root.focusInTextField())
    }
    Shortcut {
        sequences: ["Down"]
        onActivated: root.model.navigateChatList(1, root.focusInTextField())
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: root.model.activateChatListSelection(root.focusInTextField())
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
}
