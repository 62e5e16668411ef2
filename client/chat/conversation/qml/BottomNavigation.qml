import QtQuick
import Vesk.Chat.Conversation

// The floating controls over the transcript's corners: the new-messages banner (top right
// pointing up when the chat opened at the newest message, else bottom right pointing
// down) and the jump-to-bottom button (bottom right, unless the down banner holds it).
Item {
    id: root
    required property ConversationNavigator navigator
    // The pinned bar is shown at the top; the up banner moves below it.
    property bool pinnedBarShown: false

    NewMessagesBanner {
        objectName: "newMessagesBanner"
        visible: root.navigator.bannerVisible
        count: root.navigator.bannerCount
        pointsDown: root.navigator.bannerPointsDown
        x: root.width - width - (pointsDown ? 16 : 12)
        y: pointsDown ? root.height - height - 12 : (root.pinnedBarShown ? 72 : 8)
        onClicked: pointsDown ? root.navigator.returnToLatest() : root.navigator.jumpToFirstUnread()
    }
    JumpToBottomButton {
        objectName: "jumpToBottomButton"
        visible: root.navigator.jumpButtonVisible
        count: root.navigator.newMessagesBelowCount
        x: root.width - width - 16
        y: root.height - height - 12
        onClicked: root.navigator.returnToLatest()
    }
}
