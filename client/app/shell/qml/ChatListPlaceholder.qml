import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Chats

// The chat list until its screen lands: the chats' titles, a click opens one.
Item {
    id: root
    property ChatListViewModel viewModel: null
    signal chatActivated(var chatId)

    Rectangle {
        anchors.fill: parent
        color: AppColors.background
    }
    ListView {
        objectName: "chatListPlaceholder"
        anchors.fill: parent
        model: root.viewModel
        clip: true
        delegate: ItemDelegate {
            required property var chatId
            required property string title
            width: ListView.view.width
            text: title
            onClicked: root.chatActivated(chatId)
        }
    }
}
