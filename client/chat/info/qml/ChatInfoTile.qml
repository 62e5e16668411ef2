import QtQuick
import Vesk.Theme
import Vesk.Components

// One tile of a grid: a member's avatar, or a round coloured icon, over a one-line label.
Item {
    id: root
    property string label: ""
    // A member: the avatar's name and photo. Without a name the tile shows the icon.
    property string avatarName: ""
    property var avatarFileId: 0
    property string icon: ""
    property color tint: AppColors.fill
    property color iconColor: AppTheme.brand
    property real side: 48
    signal tapped()

    implicitHeight: side + 6 + caption.implicitHeight

    Hoverable {
        anchors.fill: parent
        radius: 10
        onTapped: root.tapped()
    }
    PhotoAvatar {
        visible: root.icon === ""
        anchors.horizontalCenter: parent.horizontalCenter
        size: root.side
        name: root.avatarName
        fileId: root.avatarFileId
    }
    Rectangle {
        visible: root.icon !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.side
        height: root.side
        radius: root.side / 2
        color: root.tint
        AppIcon {
            anchors.centerIn: parent
            icon: root.icon
            size: root.side * 0.46
            color: root.iconColor
        }
    }
    Text {
        id: caption
        objectName: "tileLabel"
        y: root.side + 6
        width: parent.width
        text: root.label
        font: AppTextStyle.live.captionFont()
        color: AppColors.textPrimary
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        textFormat: Text.PlainText
    }
}
