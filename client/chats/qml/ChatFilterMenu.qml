import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chats
import Vesk.L10n as L10n

// The folder tabs with their unread counts; a tap selects one.
ChatDropdown {
    id: root
    required property ChatListViewModel viewModel
    signal selected(int index)

    ListView {
        objectName: "filterMenuList"
        width: 220
        // 4 px above the first and below the last row keep the rows inside the rounded corners.
        topMargin: 4
        bottomMargin: 4
        height: Math.min(contentHeight + 8, 360)
        interactive: contentHeight + 8 > 360
        clip: true
        model: root.viewModel.filters
        delegate: Item {
            id: option
            required property int index
            required property string title
            required property bool isAll
            required property int unreadChatCount
            required property int unreadMessageCount
            readonly property int count: DisplaySettings.unreadBadgeShowsChatCount ? unreadChatCount : unreadMessageCount
            objectName: "filterOption"
            width: ListView.view.width
            height: 50

            Rectangle {
                anchors.fill: parent
                anchors.margins: 4
                radius: 12
                color: hover.hovered ? AppColors.hover : "transparent"
            }
            HoverHandler {
                id: hover
            }
            // A mouse area, not a tap handler: it takes the press, so nothing below sees it.
            MouseArea {
                anchors.fill: parent
                onClicked: root.selected(option.index)
            }
            ChatListIcon {
                id: glyph
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                icon: option.isAll ? "allChats" : "folder"
                size: 19
                color: AppColors.textPrimary
            }
            Text {
                objectName: "filterTitle"
                anchors.left: glyph.right
                anchors.leftMargin: 14
                anchors.right: badge.left
                anchors.rightMargin: badge.width > 0 ? 8 : 0
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.Strings.tr(option.title)
                font.pixelSize: 16
                color: AppColors.textPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            UnreadBadge {
                id: badge
                objectName: "filterBadge"
                anchors.right: check.left
                anchors.rightMargin: check.visible ? 8 : 0
                anchors.verticalCenter: parent.verticalCenter
                count: option.count
            }
            ChatListIcon {
                id: check
                objectName: "filterCheck"
                visible: option.index === root.viewModel.selectedFilterIndex
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: visible ? 18 : 0
                icon: "check"
                size: 18
                color: AppTheme.brand
            }
        }
    }
}
