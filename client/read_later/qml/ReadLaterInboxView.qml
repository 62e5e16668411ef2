import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.ReadLater
import Vesk.L10n as L10n

// The saved messages over the chat wallpaper, newest first. A tap opens the message's
// conversation at it; dragging a card toward the leading edge removes it.
Item {
    id: root
    objectName: "readLaterInbox"
    property bool showBack: true
    property StackView navigator: null
    readonly property alias model: inbox
    // The message exists: its conversation opens at it.
    signal openChat(var chatId, string title, var messageId)

    ChatWallpaperLayer {
        anchors.fill: parent
    }

    ReadLaterInboxModel {
        id: inbox
        page: root
        onOpenChat: (chatId, title, messageId) => root.openChat(chatId, title, messageId)
    }

    NavHeader {
        id: header
        z: 2
        width: root.width
        title: "readLaterTitle"
        autoBack: root.showBack
        navigator: root.showBack ? root.navigator : null
    }

    Text {
        objectName: "readLaterEmpty"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: inbox.count === 0
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: L10n.Strings.tr("readLaterEmpty")
        font.pixelSize: 15
        color: AppColors.textSecondary
    }

    ListView {
        id: list
        objectName: "readLaterList"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 8
        visible: inbox.count > 0
        clip: true
        spacing: 8
        model: inbox
        ScrollBar.vertical: DesktopScrollBar {}
        delegate: ReadLaterCard {
            width: list.width
            onActivated: inbox.openItem(chatId, messageId)
            onReleasedAt: dx => inbox.swipeReleased(chatId, messageId, dx, width)
        }
    }
}
