import QtQuick
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Stickers
import Vesk.Chat.Bubbles

// One message of the transcript: avatar, name line, the bubble with its content, meta row
// and reactions, the "+1" badge and the hover actions. Service messages are a centred pill.
// Parts that only some messages have (name line, badge, hover actions, service pill) are
// made only for them.
Item {
    id: root
    BubblePalette {
        id: colors
    }
    // A MessageBubbleModel.
    required property var bubble
    // Width of the transcript row.
    property real layoutWidth: width
    // Off while messages are being selected: no hover actions.
    property bool actionsEnabled: true
    signal showActions(var anchor, string source)
    signal reply()
    signal repeat()
    signal openSenderProfile()
    signal mentionSender()
    signal openImage()
    signal playVideo()
    signal openSticker()
    signal cancelUpload()
    signal jumpToMessage(var messageId)
    signal pressButton(int row, int column)
    signal openComments()
    signal toggleChecklistTask(var taskId, bool done)
    signal callBack(bool isVideo)
    signal openLocation()
    signal openLink(string link, string label)
    // A mention of a user in the text was tapped.
    signal openMentionedProfile(var userId, string name)
    // A bot command tapped in the text, to be sent.
    signal sendCommand(string command)

    readonly property bool ownSide: bubble.ownSide
    readonly property bool isService: bubble.isService
    readonly property real maxBubbleWidth: bubble.bubbleMaxWidth(layoutWidth)
    // A text bubble draws its reply quote inside its fill.
    readonly property bool isText: bubble.contentKind === BubbleContent.Text
    readonly property bool hovering: bubbleArea.containsMouse && BubbleHover.owner === root
    readonly property bool hasButtons: bubble.hasButtons

    // What the bubble's parts ask for, handed on as the bubble's own signals. One handler:
    // a row takes another bubble for every new message, and each handler is connected anew.
    Connections {
        target: root.bubble
        function onRequested(kind, args) {
            switch (kind) {
            case "jump": root.jumpToMessage(args[0]); break
            case "button": root.pressButton(args[0], args[1]); break
            case "comments": root.openComments(); break
            case "checklistTask": root.toggleChecklistTask(args[0], args[1]); break
            case "call": root.callBack(args[0]); break
            case "location": root.openLocation(); break
            case "openLink": root.openLink(args[0], args[1]); break
            case "profile": root.openMentionedProfile(args[0], args[1]); break
            case "command": root.sendCommand(args[0]); break
            }
        }
    }

    implicitHeight: isService ? servicePill.height + 8 : row.implicitHeight + 14
    height: implicitHeight

    // Service message: a centred pill.
    Loader {
        id: servicePill
        active: root.isService
        anchors.horizontalCenter: parent.horizontalCenter
        y: 4
        sourceComponent: Rectangle {
            objectName: "servicePill"
            width: Math.min(serviceText.implicitWidth + 20, root.width - 48)
            height: serviceText.implicitHeight + 8
            radius: height / 2
            color: ThemeController.dark ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(0, 0, 0, 0.18)
            Text {
                id: serviceText
                anchors.centerIn: parent
                width: parent.width - 20
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: root.bubble.content.text
                color: "white"
                font.pixelSize: AppTextStyle.live.pixelSize(12)
                font.weight: 500
            }
        }
    }

    Row {
        id: row
        visible: !root.isService
        x: 12
        y: 7
        width: root.width - 24
        layoutDirection: root.ownSide ? Qt.RightToLeft : Qt.LeftToRight
        spacing: 8

        Loader {
            active: root.bubble.showAvatar
            visible: active
            // Under a grouped message the avatar keeps its place and its taps but is not drawn.
            sourceComponent: root.bubble.avatarHidden ? avatarSpace : avatarPhoto
        }

        Column {
            id: column
            spacing: 0
            width: row.width - (root.bubble.showAvatar ? 46 : 0)

            Loader {
                active: root.bubble.showNameLine
                visible: active
                sourceComponent: nameLine
            }

            Row {
                id: bubbleRow
                layoutDirection: root.ownSide ? Qt.RightToLeft : Qt.LeftToRight
                width: column.width
                spacing: 6

                // Hovered through the item's own hover events, which also leave when the list
                // moves the bubble away from a still cursor (a hover handler stayed hovered).
                MouseArea {
                    id: bubbleArea
                    objectName: "bubbleArea"
                    width: content.width
                    height: content.height
                    hoverEnabled: true
                    acceptedButtons: Qt.NoButton
                    onEntered: BubbleHover.owner = root
                    onExited: BubbleHover.release(root)

                    // Every move of the pointer over the bubble, also where a child took the
                    // hover: the bubble moved over last holds the actions.
                    HoverHandler {
                        onPointChanged: {
                            if (hovered)
                                BubbleHover.owner = root
                        }
                    }

                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: root.openActions(root.actionSource)
                    }
                    TapHandler {
                        onLongPressed: root.openActions(root.actionSource)
                    }

                    // Reply quote above non-text content, the content, then comment row and buttons.
                    Column {
                        id: content
                        Loader {
                            active: root.bubble.hasReply && !root.isText && !root.isService
                            visible: active
                            anchors.right: root.ownSide ? parent.right : undefined
                            // The quote and the gap of 5 under it.
                            sourceComponent: Item {
                                width: outerQuote.width
                                height: outerQuote.height + 5
                                BubbleReplyQuote {
                                    id: outerQuote
                                    bubble: root.bubble
                                    ownSide: root.ownSide
                                    maxWidth: root.maxBubbleWidth
                                }
                            }
                        }
                        Loader {
                            id: body
                            active: !root.isService
                            anchors.right: root.ownSide ? parent.right : undefined
                            sourceComponent: root.contentView(root.bubble.contentKind)
                        }
                        Loader {
                            active: root.hasButtons && !root.isService
                            visible: active
                            anchors.right: root.ownSide ? parent.right : undefined
                            sourceComponent: BubbleButtonRows {
                                topPadding: 6
                                bubble: root.bubble
                                ownSide: root.ownSide
                                maxWidth: root.maxBubbleWidth
                            }
                        }
                    }

                    // Hover actions at the top corner that faces the middle.
                    Loader {
                        active: root.hovering && root.actionsEnabled
                        y: -4
                        x: root.ownSide ? -4 : parent.width - width + 4
                        sourceComponent: BubbleHoverPill {
                            onReply: root.reply()
                            onMore: root.openActions("normal")
                        }
                    }
                }

                Loader {
                    active: root.bubble.isRepeatTail
                    visible: active
                    anchors.verticalCenter: bubbleArea.verticalCenter
                    sourceComponent: repeatBadge
                }
            }
        }
    }

    // A video opens the menu with its own actions.
    readonly property string actionSource: bubble.contentKind === BubbleContent.Video ? "video" : "normal"

    // The view of each content kind; a service message has none inside the frame.
    function contentView(kind) {
        switch (kind) {
        case BubbleContent.Text:
            return textBubble
        case BubbleContent.Photo:
        case BubbleContent.Video:
            return mediaBubble
        case BubbleContent.StaticSticker:
        case BubbleContent.AnimatedSticker:
        case BubbleContent.VideoSticker:
            return stickerBubble
        case BubbleContent.Dice:
            return diceBubble
        case BubbleContent.Service:
            return null
        }
        return cardBubble
    }

    function openActions(source) {
        // The menu covers the bubble: its actions go until the pointer moves over one again.
        BubbleHover.release(root)
        const point = bubbleArea.mapToItem(null, 0, 0)
        root.showActions(Qt.rect(point.x, point.y, bubbleArea.width, bubbleArea.height), source)
    }

    Component {
        id: avatarPhoto
        PhotoAvatar {
            objectName: "bubbleAvatar"
            size: 38
            name: root.bubble.avatarName
            fileId: root.bubble.avatarFileId === "" ? 0 : Number(root.bubble.avatarFileId)
            miniThumbnail: root.bubble.avatarMiniThumbnail
            TapHandler {
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onTapped: (point, button) => button === Qt.RightButton && !root.ownSide ? root.mentionSender() : root.openSenderProfile()
                onLongPressed: if (!root.ownSide) root.mentionSender()
            }
        }
    }
    Component {
        id: avatarSpace
        Item {
            objectName: "bubbleAvatar"
            width: 38
            height: 38
            TapHandler {
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onTapped: (point, button) => button === Qt.RightButton && !root.ownSide ? root.mentionSender() : root.openSenderProfile()
                onLongPressed: if (!root.ownSide) root.mentionSender()
            }
        }
    }

    Component {
        id: nameLine
        Row {
            objectName: "nameLine"
            leftPadding: 4
            bottomPadding: 3
            spacing: 4
            Loader {
                active: root.bubble.role >= 0
                visible: active
                sourceComponent: RoleTag {
                    role: Math.max(0, root.bubble.role)
                    customLabel: root.bubble.roleLabel
                }
            }
            Text {
                id: senderNameText
                objectName: "senderName"
                textFormat: Text.PlainText
                text: root.bubble.senderName
                color: root.bubble.senderNameColor.valid ? root.bubble.senderNameColor : AppColors.textSecondary
                font.pixelSize: AppTextStyle.live.pixelSize(12)
                font.weight: root.bubble.senderNameBold ? 600 : 400
                elide: Text.ElideRight
                width: Math.min(implicitWidth, root.maxBubbleWidth - 40)
            }
            Loader {
                active: root.bubble.emojiStatusId !== ""
                visible: active
                sourceComponent: CustomEmojiView {
                    customEmojiKey: root.bubble.emojiStatusId
                    size: 14
                    color: senderNameText.color
                }
            }
        }
    }

    Component {
        id: repeatBadge
        Rectangle {
            objectName: "repeatBadge"
            width: 28
            height: 28
            radius: 14
            color: "transparent"
            border.width: 1.2
            border.color: AppTheme.brand
            Text {
                anchors.centerIn: parent
                text: "+1"
                color: AppTheme.brand
                font.pixelSize: AppTextStyle.live.pixelSize(12)
                font.weight: 500
            }
            TapHandler {
                onTapped: root.repeat()
            }
        }
    }

    Component {
        id: textBubble
        BubbleTextBody {
            bubble: root.bubble
            ownSide: root.ownSide
            maxBubbleWidth: root.maxBubbleWidth
            metaColor: root.ownSide ? Qt.rgba(1, 1, 1, 0.72) : colors.incomingMeta
        }
    }

    Component {
        id: mediaBubble
        BubbleMediaBody {
            bubble: root.bubble
            ownSide: root.ownSide
            maxBubbleWidth: root.maxBubbleWidth
            layoutWidth: root.layoutWidth
            onOpenImage: root.openImage()
            onPlayVideo: root.playVideo()
            onCancelUpload: root.cancelUpload()
        }
    }
    Component {
        id: stickerBubble
        BubbleStickerBody {
            bubble: root.bubble
            ownSide: root.ownSide
            onOpenSticker: root.openSticker()
        }
    }
    Component {
        id: diceBubble
        BubbleDiceBody {
            bubble: root.bubble
            ownSide: root.ownSide
            onCancelUpload: root.cancelUpload()
        }
    }
    Component {
        id: cardBubble
        BubbleCardBody {
            bubble: root.bubble
            ownSide: root.ownSide
            maxBubbleWidth: root.maxBubbleWidth
            layoutWidth: root.layoutWidth
            onCancelUpload: root.cancelUpload()
        }
    }
}
