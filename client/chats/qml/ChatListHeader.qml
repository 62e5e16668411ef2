import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Stickers
import Vesk.Chats
import Vesk.L10n as L10n

// The chat list's header: own avatar and name, the folder title, the proxy state and the
// filter and plus buttons.
FrostedBar {
    id: root
    required property ChatListScreenState listState
    required property ChatListViewModel viewModel
    property real topInset: 0
    signal avatarTapped()
    // The own emoji status, to change it.
    signal emojiStatusTapped(string customEmojiId)
    signal proxyTapped()
    signal filterTapped()
    signal plusTapped()

    readonly property bool folderShown: DisplaySettings.showChatFolderFilter && !viewModel.isAllFilter
    height: topInset + 56
    borderWidth: 0.5
    borderColor: AppColors.separator

    Rectangle {
        anchors.fill: parent
        color: AppColors.header
        opacity: 0.92
    }
    Item {
        anchors.fill: parent
        anchors.topMargin: root.topInset
        anchors.leftMargin: root.topInset > 0 ? 76 : 16
        anchors.rightMargin: 8

        PhotoAvatar {
            id: avatar
            objectName: "myAvatar"
            anchors.verticalCenter: parent.verticalCenter
            size: 32
            name: root.listState.myName
            fileId: root.listState.myPhotoFileId
            TapHandler {
                onTapped: root.avatarTapped()
            }
        }
        Column {
            anchors.left: avatar.right
            anchors.leftMargin: 12
            anchors.right: trailing.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Row {
                id: nameLine
                width: parent.width
                readonly property bool statusShown: root.listState.myEmojiStatusId !== ""
                readonly property bool chevronShown: root.listState.myIsPremium && statusShown
                Text {
                    objectName: "myName"
                    width: Math.min(implicitWidth, parent.width - (nameLine.statusShown ? 23 : 0) - (nameLine.chevronShown ? 18 : 0))
                    text: root.listState.myName
                    font: AppTextStyle.live.bodyLargeFont(600)
                    color: AppColors.textPrimary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                }
                Item {
                    visible: nameLine.statusShown
                    width: 5
                    height: 1
                }
                Loader {
                    objectName: "myEmojiStatus"
                    active: nameLine.statusShown
                    visible: active
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: CustomEmojiView {
                        customEmojiKey: root.listState.myEmojiStatusId
                        size: 18
                        color: AppColors.textPrimary
                        TapHandler {
                            onTapped: root.emojiStatusTapped(root.listState.myEmojiStatusId)
                        }
                    }
                }
                Item {
                    visible: nameLine.chevronShown
                    width: 4
                    height: 1
                }
                ChatListIcon {
                    id: chevron
                    visible: nameLine.chevronShown
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "chevronDown"
                    size: 14
                    color: AppColors.textTertiary
                }
            }
            Row {
                spacing: 4
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 7
                    height: 7
                    radius: 3.5
                    color: AppTheme.onlineDot
                }
                Text {
                    textFormat: Text.PlainText
                    text: L10n.Strings.tr("chatOnline")
                    font.pixelSize: 12
                    color: AppColors.textSecondary
                }
            }
        }
        Row {
            id: trailing
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0
            Text {
                objectName: "folderTitle"
                visible: root.folderShown
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 100)
                rightPadding: 6
                textFormat: Text.PlainText
                text: root.folderShown ? L10n.Strings.tr(root.viewModel.filters.count > 0 ? currentTitle() : "") : ""
                font.pixelSize: 14
                color: AppColors.textSecondary
                horizontalAlignment: Text.AlignRight
                elide: Text.ElideRight
                maximumLineCount: 1
                function currentTitle() {
                    return root.listState.filterTitle(root.viewModel.selectedFilterIndex)
                }
            }
            HeaderButton {
                objectName: "proxyButton"
                icon: "shield"
                onTapped: root.proxyTapped()
                Rectangle {
                    objectName: "proxyDot"
                    x: parent.width - 8 - width / 2 - 2
                    y: parent.height - 8 - height / 2 - 2
                    width: 8
                    height: 8
                    radius: 4
                    color: root.listState.proxyUsable ? AppTheme.onlineDot : ChatRowStyle.withAlpha(AppColors.textTertiary, 0.55)
                    border.width: 1.2
                    border.color: AppColors.header
                }
            }
            HeaderButton {
                id: filterButton
                objectName: "filterButton"
                visible: DisplaySettings.showChatFolderFilter
                icon: "folder"
                onTapped: root.filterTapped()
            }
            HeaderButton {
                id: plusButton
                objectName: "plusButton"
                icon: "plus"
                iconSize: 25
                onTapped: root.plusTapped()
            }
        }
    }

    // The header button under a scene point: "filter", "plus" or "".
    function buttonAt(scenePoint) {
        for (const b of [filterButton, plusButton]) {
            if (!b.visible)
                continue
            const p = b.mapFromItem(null, scenePoint.x, scenePoint.y)
            if (p.x >= 0 && p.y >= 0 && p.x < b.width && p.y < b.height)
                return b === filterButton ? "filter" : "plus"
        }
        return ""
    }

    component HeaderButton: Item {
        id: button
        property string icon
        property real iconSize: 24
        signal tapped()
        width: 36
        height: 36
        Rectangle {
            anchors.fill: parent
            radius: 18
            color: buttonHover.hovered ? AppColors.hover : "transparent"
        }
        ChatListIcon {
            anchors.centerIn: parent
            icon: button.icon
            size: button.iconSize
            color: AppColors.textPrimary
        }
        HoverHandler {
            id: buttonHover
            cursorShape: Qt.PointingHandCursor
        }
        TapHandler {
            onTapped: button.tapped()
        }
    }
}
