import QtQuick
import Vesk.Theme
import Vesk.Components

// A round button with a downward chevron that returns to the newest messages; a badge
// counts the messages waiting below.
Item {
    id: root
    property int count: 0
    signal clicked()

    width: 40
    height: 40
    implicitWidth: 40
    implicitHeight: 40

    Rectangle {
        anchors.fill: parent
        radius: 20
        color: AppColors.card
        border.color: AppColors.separator
        border.width: 1
        opacity: hover.hovered ? 0.92 : 1
        ConversationGlyph {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: 1
            icon: "chevronDown"
            size: 22
            color: AppColors.textSecondary
        }
    }
    UnreadBadge {
        objectName: "jumpToBottomCount"
        count: root.count
        x: (root.width - width) / 2
        y: -height / 2 - 2
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: root.clicked()
    }
}
