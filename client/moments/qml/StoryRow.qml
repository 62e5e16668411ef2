import QtQuick
import Vesk.Theme
import Vesk.Components

// One chat with active stories: its avatar in a ring (the brand gradient while some story is
// unread), its title, the number of stories and the newest story's date.
DesktopClickable {
    id: root
    required property var chatId
    required property string title
    required property var photoFileId
    required property var miniThumbnail
    required property bool hasUnread
    required property string countText
    required property string dateText
    objectName: "storyRow_" + chatId

    implicitHeight: 72

    Rectangle {
        id: ring
        objectName: "storyRing"
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 60
        height: 60
        radius: 30
        readonly property bool filled: root.hasUnread
        color: "transparent"
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            visible: ring.filled
            gradient: Gradient {
                GradientStop { position: 0; color: AppTheme.brandGradientTop }
                GradientStop { position: 1; color: AppTheme.brandGradientBottom }
            }
        }
        Rectangle {
            anchors.centerIn: parent
            width: 56
            height: 56
            radius: 28
            color: AppColors.background
        }
        PhotoAvatar {
            anchors.centerIn: parent
            size: 54
            name: root.title
            fileId: root.photoFileId
            miniThumbnail: root.miniThumbnail
        }
    }
    Column {
        anchors.left: ring.right
        anchors.leftMargin: 12
        anchors.right: date.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        Text {
            objectName: "storyRowTitle"
            width: parent.width
            textFormat: Text.PlainText
            text: root.title
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: AppColors.textPrimary
        }
        Text {
            objectName: "storyRowCount"
            width: parent.width
            textFormat: Text.PlainText
            text: root.countText
            elide: Text.ElideRight
            font.pixelSize: 14
            color: AppColors.textSecondary
        }
    }
    Text {
        id: date
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        text: root.dateText
        font.pixelSize: 12
        color: AppColors.textTertiary
    }
}
