import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Settings

// The blocked users, a page at a time as the list scrolls, each with its Unblock button. A
// read that failed says so, with a retry.
SettingsPage {
    id: root
    objectName: "blockedUsersView"
    property BlockedUsersViewModel model: BlockedUsersViewModel {}

    title: "privacyBlockedUsers"
    loading: root.model.loading
    Component.onCompleted: {
        root.model.page = root
        root.model.load()
    }

    Text {
        objectName: "blockedEmpty"
        visible: root.model.empty
        width: parent ? parent.width : 320
        topPadding: 40
        horizontalAlignment: Text.AlignHCenter
        text: L10n.Strings.tr("privacyBlockedUsersEmpty")
        font: AppTextStyle.live.bodyFont()
        color: AppColors.textSecondary
        textFormat: Text.PlainText
    }
    SettingsCard {
        objectName: "blockedCard"
        visible: root.model.users.count > 0
        width: parent ? parent.width : 320
        ListView {
            id: list
            objectName: "blockedList"
            width: parent ? parent.width : 320
            // The page scrolls; the list shows every loaded row.
            height: contentHeight
            interactive: false
            model: root.model.users
            delegate: Item {
                id: row
                required property string userId
                required property string name
                required property var photoFileId
                required property var miniThumbnail
                required property int index
                objectName: "blockedRow" + index
                width: ListView.view.width
                height: 60
                PhotoAvatar {
                    id: avatar
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    size: 44
                    name: row.name
                    fileId: row.photoFileId
                    miniThumbnail: row.miniThumbnail
                }
                Text {
                    x: avatar.x + avatar.width + 12
                    width: unblock.x - x - 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.name
                    font: AppTextStyle.live.bodyFont()
                    color: AppColors.textPrimary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                }
                Rectangle {
                    id: unblock
                    objectName: "unblockButton"
                    x: parent.width - width - 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: unblockText.implicitWidth + 24
                    height: 30
                    radius: 15
                    color: "transparent"
                    border.width: 1
                    border.color: AppTheme.brand
                    Text {
                        id: unblockText
                        anchors.centerIn: parent
                        text: L10n.Strings.tr("privacyUnblock")
                        font: AppTextStyle.live.footnoteFont(600)
                        color: AppTheme.brand
                        textFormat: Text.PlainText
                    }
                    Hoverable {
                        anchors.fill: parent
                        onTapped: root.model.unblock(row.userId)
                    }
                }
                Rectangle {
                    visible: row.index < list.count - 1
                    anchors.bottom: parent.bottom
                    x: avatar.x + avatar.width + 12
                    width: parent.width - x
                    height: 0.5
                    color: AppColors.separator
                }
            }
        }
    }
    // The next page is read once the end of the list comes into view.
    Item {
        id: more
        objectName: "blockedMore"
        width: parent ? parent.width : 320
        height: root.model.loadingMore ? 40 : 1
        BusyIndicator {
            anchors.centerIn: parent
            visible: root.model.loadingMore
            running: visible && WindowScene.seen
            width: 24
            height: 24
        }
        readonly property bool inView: root.model.users.count > 0
            && more.y - root.flickable.contentY < root.flickable.height + 200
        onInViewChanged: if (inView && !root.model.loadFailed) root.model.loadMore()
    }
    Column {
        objectName: "blockedFailed"
        visible: root.model.loadFailed
        width: parent ? parent.width : 320
        spacing: 10
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: L10n.Strings.tr("privacyLoadFailed")
            font: AppTextStyle.live.bodyFont()
            color: AppColors.textSecondary
            textFormat: Text.PlainText
        }
        TonalButton {
            objectName: "blockedRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.Strings.tr("settingsRetry")
            onClicked: root.model.retry()
        }
    }
}
