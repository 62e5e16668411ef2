import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.Chats
import Vesk.L10n as L10n

// One chat as a 64 px row (66 px with its margins): avatar with unread mark, title,
// preview, date and state mark, and the sponsored chat's Join chip or a bot's Open chip.
// It draws and reports its chips' and badge's taps; opening the chat is the container's.
Item {
    id: root
    // The row's values by role name (a list delegate's model, or an object with the same names).
    required property var row
    property bool mutedBadge: false
    property bool selected: false
    // The unread badge can be pulled off to mark the chat read.
    property bool badgeClearable: false
    property bool joinEnabled: false
    property bool hovered: hover.hovered
    signal markReadRequested()
    signal joinRequested()
    signal miniAppRequested()

    readonly property bool sponsored: row.isProxySponsored === true
    readonly property bool saved: row.isSavedMessages === true
    readonly property string shownTitle: saved ? L10n.Strings.tr("savedMessagesTitle") : (row.title || "")
    readonly property color titleColor: ChatRowStyle.titleColor(saved, row.isPremium === true, row.accentColorId,
                                                                DisplaySettings.showPremiumNameColors,
                                                                AppTheme.brand, AppColors.textPrimary)

    implicitHeight: 66
    height: 66

    Rectangle {
        id: box
        objectName: "chatRowBox"
        anchors.fill: parent
        anchors.topMargin: 1
        anchors.bottomMargin: 1
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        radius: 16
        color: root.selected ? Qt.tint(AppColors.glass, AppColors.selection)
             : root.sponsored ? Qt.tint(AppColors.glass, ChatRowStyle.withAlpha(AppTheme.brand, root.hovered ? 0.14 : 0.08))
             : root.hovered ? Qt.tint(AppColors.glass, AppColors.hover)
             : row.isPinned ? AppColors.glass : "transparent"
        border.width: (root.sponsored || root.selected || root.hovered || row.isPinned) ? 0.5 : 0
        border.color: root.sponsored ? ChatRowStyle.withAlpha(AppTheme.brand, 0.35) : AppColors.separator
        Behavior on color {
            ColorAnimation { duration: 100 }
        }

        HoverHandler {
            id: hover
        }

        Item {
            id: avatarStack
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            height: 48

            Rectangle {
                objectName: "savedMessagesAvatar"
                visible: root.saved
                anchors.fill: parent
                radius: 24
                color: AppTheme.brand
                ChatListIcon {
                    anchors.centerIn: parent
                    icon: "bookmark"
                    filled: true
                    size: 22.08
                    color: "white"
                }
            }
            PhotoAvatar {
                visible: !root.saved
                anchors.fill: parent
                size: 48
                name: row.title || ""
                fileId: row.photoFileId || 0
                rounded: ChatRowStyle.roundedAvatar(row.kind, DisplaySettings.circularGroupAvatars)
            }
            UnreadBadge {
                objectName: "unreadBadge"
                visible: ChatRowStyle.cornerMark(row.unreadCount, row.isMarkedAsUnread) === ChatRowStyle.Badge
                count: row.unreadCount
                muted: root.mutedBadge || row.isMuted === true
                clearable: root.badgeClearable
                x: parent.width - width + 6
                y: -4
                onCleared: root.markReadRequested()
            }
            Rectangle {
                objectName: "unreadDot"
                visible: ChatRowStyle.cornerMark(row.unreadCount, row.isMarkedAsUnread) === ChatRowStyle.Dot
                width: 14
                height: 14
                radius: 7
                color: "white"
                x: parent.width - width + 1
                y: -1
                RedDot {
                    anchors.centerIn: parent
                    muted: root.mutedBadge
                }
            }
        }

        Column {
            id: texts
            anchors.left: avatarStack.right
            anchors.leftMargin: 12
            anchors.right: appChip.visible ? appChip.left : right.left
            anchors.rightMargin: appChip.visible ? 6 : 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4

            Row {
                width: parent.width
                spacing: 4
                Text {
                    objectName: "chatTitle"
                    // Full width lets a right-to-left title align to the right.
                    width: secretMark.visible ? Math.min(implicitWidth, parent.width - 17) : parent.width
                    text: root.shownTitle
                    font: AppTextStyle.live.bodyFont(ChatRowStyle.boldTitle(root.saved, row.isPremium === true, root.sponsored) ? 600 : 500)
                    color: root.titleColor
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                }
                ChatListIcon {
                    id: secretMark
                    objectName: "secretMark"
                    visible: row.kind === ChatRowsModel.Secret
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "lock"
                    size: 13
                    color: AppColors.textTertiary
                }
            }
            Text {
                objectName: "sponsorText"
                visible: root.sponsored
                width: parent.width
                text: L10n.Strings.tr("chatListProxySponsor")
                color: AppTheme.brand
                font: AppTextStyle.live.footnoteFont(500)
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            ChatPreviewText {
                objectName: "preview"
                visible: !root.sponsored
                width: parent.width
                isDraft: ChatRowStyle.showsDraft(row.draftText || "")
                sender: isDraft ? "" : (row.lastSenderName || "")
                messageText: isDraft ? row.draftText.trim() : (row.lastMessageText || "")
            }
        }

        Rectangle {
            id: appChip
            objectName: "miniAppChip"
            visible: row.hasMainWebApp === true && !root.sponsored
            anchors.right: right.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: chipText.implicitWidth + 16
            height: chipText.implicitHeight + 10
            radius: height / 2
            color: ChatRowStyle.withAlpha(AppTheme.brand, 0.12)
            border.width: 0.5
            border.color: ChatRowStyle.withAlpha(AppTheme.brand, 0.35)
            Text {
                id: chipText
                anchors.centerIn: parent
                text: L10n.Strings.tr("miniAppOpen")
                color: AppTheme.brand
                font: AppTextStyle.live.captionFont(600)
            }
            TapHandler {
                enabled: ChatRowStyle.chipOpensApp(row.userId || 0)
                gesturePolicy: TapHandler.ReleaseWithinBounds
                grabPermissions: PointerHandler.CanTakeOverFromAnything
                onTapped: root.miniAppRequested()
            }
        }

        Item {
            id: right
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: root.sponsored ? joinChip.width : Math.max(dateText.implicitWidth, 14)

            Text {
                id: dateText
                objectName: "dateLabel"
                visible: !root.sponsored
                anchors.right: parent.right
                y: 14
                text: row.lastMessageDate > 0 ? DateText.listLabel(row.lastMessageDate) : ""
                font: AppTextStyle.live.captionFont()
                color: AppColors.textTertiary
            }
            ChatListIcon {
                objectName: "stateMark"
                readonly property string mark: ChatRowStyle.stateMark(row.isMuted === true, row.isPinned === true)
                visible: !root.sponsored && mark !== ""
                anchors.right: parent.right
                y: parent.height - 14 - height
                icon: mark === "muted" ? "muted" : "pin"
                size: mark === "muted" ? 13 : 12
                rotation: mark === "pin" ? 45 : 0
                color: AppColors.textTertiary
            }
            Rectangle {
                id: joinChip
                objectName: "joinChip"
                visible: root.sponsored
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                width: joinText.implicitWidth + 24
                height: joinText.implicitHeight + 12
                radius: 24
                color: AppTheme.brand
                Text {
                    id: joinText
                    anchors.centerIn: parent
                    text: L10n.Strings.tr("chatListProxySponsorJoin")
                    color: "white"
                    font: AppTextStyle.live.captionFont(600)
                }
                TapHandler {
                    enabled: root.joinEnabled
                    grabPermissions: PointerHandler.CanTakeOverFromAnything
                    onTapped: root.joinRequested()
                }
            }
        }
    }
}
