import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.Chats
import Vesk.L10n as L10n

// The row that stands for all archived chats: their total unread count and the newest
// archived chat's preview. A tap opens the archive; pulling the badge off reads all.
Item {
    id: root
    required property ChatRowsModel archived
    signal opened()
    signal markAllReadRequested()

    implicitHeight: 64
    height: 64

    ArchiveSummary {
        id: archivedLatest
        rows: root.archived
    }

    Rectangle {
        anchors.fill: parent
        color: AppColors.background
    }
    TapHandler {
        onTapped: root.opened()
    }

    Item {
        id: avatar
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 48
        height: 48
        Rectangle {
            anchors.fill: parent
            radius: 24
            color: "#FF9D2E"
            ChatListIcon {
                anchors.centerIn: parent
                icon: "archive"
                size: 22
                color: "white"
            }
        }
        UnreadBadge {
            objectName: "archiveBadge"
            count: archivedLatest.totalUnread
            muted: true
            clearable: true
            x: parent.width - width + 6
            y: -4
            onCleared: root.markAllReadRequested()
        }
    }
    Column {
        anchors.left: avatar.right
        anchors.leftMargin: 12
        anchors.right: date.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Text {
            objectName: "archiveTitle"
            width: parent.width
            textFormat: Text.PlainText
            text: L10n.Strings.tr("archivedChatsGroupAssistant")
            font: AppTextStyle.live.bodyFont(500)
            color: AppColors.textPrimary
            elide: Text.ElideRight
        }
        ChatPreviewText {
            width: parent.width
            sender: archivedLatest.latestTitle
            messageText: archivedLatest.latestText
        }
    }
    Text {
        id: date
        anchors.right: parent.right
        anchors.rightMargin: 14
        y: 13
        textFormat: Text.PlainText
        text: archivedLatest.latestDate > 0 ? DateText.listLabel(archivedLatest.latestDate) : ""
        font.pixelSize: 12
        color: AppColors.textTertiary
    }
}
