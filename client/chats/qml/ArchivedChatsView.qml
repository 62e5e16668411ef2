import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chats
import Vesk.L10n as L10n

// The archived chats as they were when the screen opened; a tap opens a chat.
Item {
    id: root
    // Set when pushed: a pushed page gets its values after creation, so none is required.
    property ChatRowsModel chats: null
    property ChatListViewModel viewModel: null
    property bool showsBack: true
    onShowsBackChanged: applyBack()
    // Pushed on any navigator, even as its only page (a StackView never pops its last one).
    function applyBack() {
        header.onBack = !showsBack ? null : function() {
            if (root.navigator) {
                if (root.navigator.depth > 1)
                    root.navigator.pop()
                else
                    root.navigator.clear()
            }
        }
    }
    property StackView navigator: StackView.view
    signal chatActivated(var chatId)

    Rectangle {
        anchors.fill: parent
        color: AppColors.background
    }
    NavHeader {
        id: header
        objectName: "archiveHeader"
        width: parent.width
        title: L10n.Strings.tr("archivedChatsGroupAssistant")
        autoBack: false
        Component.onCompleted: root.applyBack()
    }
    ListView {
        objectName: "archivedChatsList"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        reuseItems: true
        // Empty while the app is open with the decoy PIN.
        model: ChatListItemsModel {
            source: root.chats
        }
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: DesktopScrollBar {}
        delegate: ChatRow {
            required property var model
            width: ListView.view.width
            row: model
            mutedBadge: true
            badgeClearable: true
            onMarkReadRequested: if (root.viewModel) root.viewModel.markRead(model.chatId)
            TapHandler {
                onTapped: root.chatActivated(model.chatId)
            }
        }
    }
}
