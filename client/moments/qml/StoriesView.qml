import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Moments
import Vesk.L10n as L10n

// The chats with active stories, one row each; a tap asks for the viewer of that chat's
// stories as they are at that moment.
Rectangle {
    id: root
    objectName: "storiesView"
    property bool showBack: true
    property StackView navigator: null
    readonly property alias model: stories
    signal openViewer(var chatId, var storyIds)

    color: AppColors.background

    MomentsViewModel {
        id: stories
    }
    Component.onCompleted: stories.start()

    NavHeader {
        id: header
        z: 2
        width: root.width
        title: "momentsStories"
        navigator: root.showBack ? root.navigator : null
    }

    Column {
        objectName: "storiesLoading"
        anchors.centerIn: parent
        visible: stories.count === 0 && stories.loading
        spacing: 10
        Spinner {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 24
            height: 24
        }
        Text {
            textFormat: Text.PlainText
            text: L10n.Strings.tr("momentsLoadingPosts")
            font.pixelSize: 14
            color: AppColors.textSecondary
        }
    }
    Column {
        objectName: "storiesEmpty"
        anchors.centerIn: parent
        visible: stories.count === 0 && !stories.loading
        spacing: 10
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            icon: "camera"
            size: 46
            color: AppTheme.brand
        }
        Text {
            textFormat: Text.PlainText
            text: L10n.Strings.tr("momentsNoFriendPosts")
            font.pixelSize: 15
            color: AppColors.textSecondary
        }
    }

    ListView {
        id: list
        objectName: "storiesList"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        visible: stories.count > 0
        clip: true
        model: stories
        ScrollBar.vertical: DesktopScrollBar {}
        delegate: Item {
            id: cell
            required property int index
            required property var model
            width: list.width
            height: row.height
            StoryRow {
                id: row
                width: parent.width
                chatId: cell.model.chatId
                title: cell.model.title
                photoFileId: cell.model.photoFileId
                miniThumbnail: cell.model.miniThumbnail
                hasUnread: cell.model.hasUnread
                countText: cell.model.countText
                dateText: cell.model.dateText
                onTapped: root.openViewer(cell.model.chatId, stories.storyIdsOf(cell.model.chatId))
            }
            InsetDivider {
                anchors.bottom: parent.bottom
                width: parent.width
                indent: 80
                visible: cell.index < list.count - 1
            }
        }
    }
}
