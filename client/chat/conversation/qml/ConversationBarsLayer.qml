import QtQuick
import Vesk.Chat.Conversation

// Puts the pinned bar, the bottom navigation, the bar that stands in for the composer, the
// join page and the restriction overlay into the places of a conversation screen.
QtObject {
    id: root
    required property Item screen

    readonly property ConversationBars bars: ConversationBars {
        chat: root.screen.chat
        onCloseRequested: root.screen.close()
    }
    readonly property ConversationNavigator navigator: ConversationNavigator {
        chat: root.screen.chat
        openAtLatest: root.screen.openAtLatest
        scroller: root.screen.scroller
        onScrollToBottomRequested: root.screen.scrollToBottom()
        onScrollToMessageRequested: id => root.screen.jumpToMessage(id)
    }
    readonly property PinnedBarModel pinned: PinnedBarModel {
        chat: root.screen.chat
        onScrollToMessageRequested: id => root.screen.jumpToMessage(id)
    }
    readonly property bool replacesComposer: root.screen.chat !== null
                                             && (bars.bar !== ConversationBar.Composer || bars.showJoinPage)

    readonly property list<Item> views: [
        PinnedBar {
            objectName: "pinnedBar"
            parent: root.screen.pinnedBarPlace
            width: parent ? parent.width : 0
            pinned: root.pinned
            firstVisibleMessageId: root.screen.firstVisibleMessageId
            lastVisibleMessageId: root.screen.lastVisibleMessageId
            onListRequested: root.screen.sheets.openPinnedMessages()
        },
        BottomNavigation {
            parent: root.screen.bottomNavigation
            anchors.fill: parent
            navigator: root.navigator
            pinnedBarShown: root.pinned.visible && !root.screen.selecting
        },
        ChatBottomBar {
            objectName: "chatBottomBar"
            parent: root.screen.bottomBarPlace
            visible: root.replacesComposer && !root.bars.showJoinPage
            width: parent ? parent.width : 0
            height: visible ? implicitHeight : 0
            bars: root.bars
        },
        ChatJoinPage {
            objectName: "joinPage"
            parent: root.screen.overlayPlace
            visible: root.bars.showJoinPage
            x: 0
            y: root.screen.headerHeight
            width: parent ? parent.width : 0
            height: parent ? parent.height - y : 0
            bars: root.bars
        },
        RestrictedChatOverlay {
            objectName: "restrictedOverlay"
            parent: root.screen.overlayPlace
            anchors.fill: parent
            bars: root.bars
        }
    ]
    Component.onCompleted: root.screen.bottomBarReplaced = Qt.binding(() => root.replacesComposer)
}
