import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Stickers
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
    readonly property bool secret: row.kind === ChatRowsModel.Secret
    readonly property string shownTitle: saved ? L10n.Strings.tr("savedMessagesTitle") : (row.title || "")
    readonly property bool emojiStatusShown: ChatRowStyle.showsEmojiStatus(saved, row.isPremium === true, row.emojiStatusId || "",
                                                                          DisplaySettings.showPremiumEmojiStatus)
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

            // Rare parts of a row are built only where they show.
            Loader {
                active: root.saved
                anchors.fill: parent
                sourceComponent: Rectangle {
                    objectName: "savedMessagesAvatar"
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
            Loader {
                active: ChatRowStyle.cornerMark(row.unreadCount, row.isMarkedAsUnread) === ChatRowStyle.Dot
                x: parent.width - 14 + 1
                y: -1
                sourceComponent: Rectangle {
                    objectName: "unreadDot"
                    width: 14
                    height: 14
                    radius: 7
                    color: "white"
                    RedDot {
                        anchors.centerIn: parent
                        muted: root.mutedBadge
                    }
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

            // The title takes the width the marks leave; the marks follow its drawn text.
            Item {
                width: parent.width
                height: title.height
                Text {
                    id: title
                    objectName: "chatTitle"
                    readonly property real marks: (root.secret ? 17 : 0) + (root.emojiStatusShown ? 21 : 0)
                    width: parent.width - marks
                    text: root.shownTitle
                    font: AppTextStyle.live.bodyFont(ChatRowStyle.boldTitle(root.saved, row.isPremium === true, root.sponsored) ? 600 : 500)
                    color: root.titleColor
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                }
                Row {
                    x: title.effectiveHorizontalAlignment === Text.AlignRight ? title.width - title.contentWidth - width - 4
                                                                              : Math.min(title.contentWidth, title.width) + 4
                    anchors.verticalCenter: title.verticalCenter
                    spacing: 4
                    Loader {
                        active: root.secret
                        visible: active
                        anchors.verticalCenter: parent.verticalCenter
                        sourceComponent: ChatListIcon {
                            objectName: "secretMark"
                            icon: "lock"
                            size: 13
                            color: AppColors.textTertiary
                        }
                    }
                    Loader {
                        objectName: "emojiStatus"
                        active: root.emojiStatusShown
                        visible: active
                        anchors.verticalCenter: parent.verticalCenter
                        sourceComponent: CustomEmojiView {
                            customEmojiKey: root.row.emojiStatusId || ""
                            size: 17
                            color: root.titleColor
                        }
                    }
                }
            }
            Loader {
                active: root.sponsored
                visible: active
                width: parent.width
                sourceComponent: Text {
                    objectName: "sponsorText"
                    textFormat: Text.PlainText
                    text: L10n.Strings.tr("chatListProxySponsor")
                    color: AppTheme.brand
                    font: AppTextStyle.live.footnoteFont(500)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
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

        Loader {
            id: appChip
            active: row.hasMainWebApp === true && !root.sponsored
            visible: active
            anchors.right: right.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: Rectangle {
                objectName: "miniAppChip"
                width: chipText.implicitWidth + 16
                height: chipText.implicitHeight + 10
                radius: height / 2
                color: ChatRowStyle.withAlpha(AppTheme.brand, 0.12)
                border.width: 0.5
                border.color: ChatRowStyle.withAlpha(AppTheme.brand, 0.35)
                Text {
                    id: chipText
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: L10n.Strings.tr("miniAppOpen")
                    color: AppTheme.brand
                    font: AppTextStyle.live.captionFont(600)
                }
                TapHandler {
                    enabled: ChatRowStyle.chipOpensApp(root.row.userId || 0)
                    gesturePolicy: TapHandler.ReleaseWithinBounds
                    grabPermissions: PointerHandler.CanTakeOverFromAnything
                    onTapped: root.miniAppRequested()
                }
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
                textFormat: Text.PlainText
                text: row.lastMessageDate > 0 ? DateText.listLabel(row.lastMessageDate) : ""
                font: AppTextStyle.live.captionFont()
                color: AppColors.textTertiary
            }
            Loader {
                readonly property string mark: root.sponsored ? "" : ChatRowStyle.stateMark(row.isMuted === true, row.isPinned === true)
                active: mark !== ""
                anchors.right: parent.right
                y: parent.height - 14 - (item ? item.height : 0)
                sourceComponent: ChatListIcon {
                    objectName: "stateMark"
                    readonly property string mark: parent ? parent.mark : ""
                    icon: mark === "muted" ? "muted" : "pin"
                    size: mark === "muted" ? 13 : 12
                    rotation: mark === "pin" ? 45 : 0
                    color: AppColors.textTertiary
                }
            }
            Loader {
                id: joinChip
                active: root.sponsored
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                sourceComponent: Rectangle {
                    objectName: "joinChip"
                    width: joinText.implicitWidth + 24
                    height: joinText.implicitHeight + 12
                    radius: 24
                    color: AppTheme.brand
                    Text {
                        id: joinText
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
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
}
