import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// One 64 px row of a person or a chat: the avatar, the title and an optional second line
// (a string key shows its text), with an inset divider below unless it is the last row.
DesktopClickable {
    id: root
    property string title: ""
    property string subtitleText: ""
    property var avatarFileId: 0
    property bool showsOnline: false
    property bool squareAvatar: false
    property bool lastRow: false
    property bool chevron: false
    height: 64
    radius: 12

    PhotoAvatar {
        id: avatar
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        height: 44
        size: 44
        // Rounded: a square with rounded corners; otherwise a circle.
        rounded: root.squareAvatar
        name: root.title
        fileId: root.avatarFileId
        online: root.showsOnline
    }
    Column {
        anchors.left: avatar.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: root.chevron ? 34 : 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        Text {
            objectName: "personRowTitle"
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            // Names in any script line up with the others.
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 16
            color: AppColors.textPrimary
        }
        Text {
            objectName: "personRowSubtitle"
            width: parent.width
            visible: root.subtitleText !== ""
            text: L10n.Strings.tr(root.subtitleText)
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 13
            color: AppColors.textSecondary
        }
    }
    AppIcon {
        visible: root.chevron
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        icon: "forward"
        size: 16
        color: AppColors.textTertiary
    }
    InsetDivider {
        visible: !root.lastRow
        anchors.bottom: parent.bottom
        width: parent.width
        indent: 70
    }
}
