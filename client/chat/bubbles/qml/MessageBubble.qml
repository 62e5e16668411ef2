import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.Chat.Stickers
import Vesk.Chat.Media
import Vesk.L10n as L10n

// One message of the transcript: avatar, name line, the bubble with its content, meta row
// and reactions, the "+1" badge and the hover actions. Service messages are a centred pill.
Item {
    id: root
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
    signal openLink(string link)

    readonly property bool ownSide: bubble.ownSide
    readonly property bool isService: bubble.kind === "service"
    readonly property real maxBubbleWidth: bubble.bubbleMaxWidth(layoutWidth)
    readonly property bool isText: bubble.kind === "text"
    readonly property bool isMedia: ["photo", "video", "animatedSticker", "videoSticker", "staticSticker", "dice"].indexOf(bubble.kind) >= 0
    readonly property bool isCard: !isText && !isMedia && !isService
    readonly property color metaColor: ownSide && (isText || isCard) ? Qt.rgba(1, 1, 1, 0.72) : AppColors.textTertiary
    property bool hovering: hover.hovered
    readonly property bool hasButtons: bubble.showCommentRow || bubble.buttonRows.length > 0

    // What the bubble's parts ask for, handed on as the bubble's own signals.
    Connections {
        target: root.bubble
        function onJumpRequested(messageId) { root.jumpToMessage(messageId) }
        function onButtonPressed(row, column) { root.pressButton(row, column) }
        function onCommentsRequested() { root.openComments() }
        function onChecklistTaskToggled(taskId, done) { root.toggleChecklistTask(taskId, done) }
        function onCallRequested(isVideo) { root.callBack(isVideo) }
        function onLocationRequested() { root.openLocation() }
        function onOpenLinkRequested(link) { root.openLink(link) }
    }

    implicitHeight: isService ? servicePill.height + 8 : row.implicitHeight + 14
    height: implicitHeight

    // Service message: a centred pill.
    Rectangle {
        id: servicePill
        objectName: "servicePill"
        visible: root.isService
        anchors.horizontalCenter: parent.horizontalCenter
        y: 4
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
            text: root.bubble.serviceText
            color: "white"
            font.pixelSize: 12
            font.weight: 500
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

        PhotoAvatar {
            objectName: "bubbleAvatar"
            visible: root.bubble.showAvatar
            opacity: root.bubble.avatarHidden ? 0 : 1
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

        Column {
            id: column
            spacing: 0
            width: row.width - (root.bubble.showAvatar ? 46 : 0)

            // Name line.
            Row {
                objectName: "nameLine"
                visible: root.bubble.showNameLine
                leftPadding: 4
                bottomPadding: 3
                spacing: 4
                RoleTag {
                    visible: root.bubble.role >= 0
                    role: Math.max(0, root.bubble.role)
                    customLabel: root.bubble.roleLabel
                }
                Text {
                    id: senderNameText
                    text: root.bubble.senderName
                    color: root.bubble.senderNameColor.valid ? root.bubble.senderNameColor : AppColors.textSecondary
                    font.pixelSize: 12
                    font.weight: root.bubble.senderNameBold ? 600 : 400
                    elide: Text.ElideRight
                    width: Math.min(implicitWidth, root.maxBubbleWidth - 40)
                }
                CustomEmojiView {
                    visible: root.bubble.emojiStatusId !== ""
                    customEmojiId: root.bubble.emojiStatusId === "" ? 0 : Number(root.bubble.emojiStatusId)
                    size: 14
                    color: senderNameText.color
                }
            }

            Row {
                id: bubbleRow
                layoutDirection: root.ownSide ? Qt.RightToLeft : Qt.LeftToRight
                width: column.width
                spacing: 6

                Item {
                    id: bubbleArea
                    objectName: "bubbleArea"
                    width: content.width
                    height: content.height

                    HoverHandler {
                        id: hover
                    }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: root.openActions("normal")
                    }
                    TapHandler {
                        onLongPressed: root.openActions(root.bubble.kind === "video" ? "video" : "normal")
                    }

                    // Reply quote above non-text content, the content, then comment row and buttons.
                    Column {
                        id: content
                        Loader {
                            active: root.bubble.hasReply && !root.isText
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
                            // Delegates outlive their bubble while a view is torn down.
                            active: root.bubble !== null
                            anchors.right: root.ownSide ? parent.right : undefined
                            sourceComponent: root.isText ? textBubble : root.isMedia ? mediaBubble : cardBubble
                        }
                        Loader {
                            active: root.hasButtons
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
                    Rectangle {
                        objectName: "hoverPill"
                        visible: root.hovering && root.actionsEnabled
                        y: -4
                        x: root.ownSide ? -4 : parent.width - width + 4
                        width: pillRow.implicitWidth
                        height: 28
                        radius: 16
                        color: "#2C2C2E"
                        // Its shadow, drawn without effects so that every scene graph backend shows it.
                        Rectangle {
                            z: -1
                            y: 2
                            width: parent.width
                            height: parent.height
                            radius: parent.radius
                            color: Qt.rgba(0, 0, 0, 0.28)
                        }
                        Row {
                            id: pillRow
                            Repeater {
                                model: [
                                    { icon: "reply", tip: L10n.Strings.tr("messageActionQuote") },
                                    { icon: "more", tip: "…" }
                                ]
                                delegate: ToolButton {
                                    required property var modelData
                                    required property int index
                                    objectName: index === 0 ? "hoverReply" : "hoverMore"
                                    width: 28
                                    height: 28
                                    hoverEnabled: true
                                    contentItem: Item {
                                        AppIcon {
                                            anchors.centerIn: parent
                                            icon: modelData.icon
                                            size: 14
                                            color: "white"
                                        }
                                    }
                                    background: Rectangle {
                                        radius: 14
                                        color: parent.pressed ? Qt.rgba(1, 1, 1, 0.22) : parent.hovered ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
                                    }
                                    ToolTip.visible: hovered && modelData.tip !== ""
                                    ToolTip.delay: 400
                                    ToolTip.text: modelData.tip
                                    onClicked: index === 0 ? root.reply() : root.openActions("normal")
                                    HoverHandler {
                                        cursorShape: Qt.PointingHandCursor
                                    }
                                }
                            }
                        }
                    }
                }

                Rectangle {
                    objectName: "repeatBadge"
                    visible: root.bubble.isRepeatTail
                    anchors.verticalCenter: bubbleArea.verticalCenter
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
                        font.pixelSize: 12
                        font.weight: 500
                    }
                    TapHandler {
                        onTapped: root.repeat()
                    }
                }
            }
        }
    }

    function openActions(source) {
        const point = bubbleArea.mapToItem(null, 0, 0)
        root.showActions(Qt.rect(point.x, point.y, bubbleArea.width, bubbleArea.height), source)
    }

    // Text bubble: forward line, reply quote, link preview above or below the text, the text,
    // its rich blocks, the translation and the reactions.
    Component {
        id: textBubble
        Item {
            id: textBox
            readonly property real padX: root.bubble.emojiOnly ? 10 : 12
            readonly property real padY: root.bubble.emojiOnly ? 7 : 10
            readonly property real innerMax: root.maxBubbleWidth - padX * 2
            readonly property bool hasText: root.bubble.textBlocks.length > 0
            readonly property bool hasBlocks: root.bubble.richBlocks.length > 0
            readonly property bool previewAbove: root.bubble.hasLinkPreview && root.bubble.linkPreview.aboveText
            readonly property bool previewBelow: root.bubble.hasLinkPreview && !root.bubble.linkPreview.aboveText
            // The meta gets a line of its own under a card or blocks that end the bubble.
            readonly property bool metaLine: root.bubble.showMeta && !root.bubble.hasReactions && !root.bubble.showTranslation
                && (previewBelow || hasBlocks)
            // Widest part other than the quote, which fills it.
            readonly property real bodyWidth: Math.max(messageText.width, root.bubble.hasLinkPreview ? innerMax : 0,
                                                       hasBlocks ? richBlocks.width : 0,
                                                       root.bubble.forwardedFrom !== "" ? forwardLine.width : 0)
            width: Math.max(textColumn.width, meta.implicitWidth) + padX * 2
            height: textColumn.height + padY * 2
            BubbleGlass {
                anchors.fill: parent
                ownSide: root.ownSide
            }
            Column {
                id: textColumn
                x: parent.padX
                y: parent.padY
                spacing: 0
                Loader {
                    id: forwardLine
                    active: root.bubble.forwardedFrom !== ""
                    visible: active
                    sourceComponent: forwardHeader
                }
                Component {
                    id: forwardHeader
                Row {
                    objectName: "forwardHeader"
                    spacing: 4
                    bottomPadding: 3
                    AppIcon {
                        anchors.verticalCenter: forwardText.verticalCenter
                        icon: "share"
                        size: 11
                        color: root.ownSide ? Qt.rgba(1, 1, 1, 0.9) : Qt.rgba(AppTheme.brand.r, AppTheme.brand.g, AppTheme.brand.b, 0.9)
                    }
                    Text {
                        id: forwardText
                        width: Math.min(implicitWidth, textBox.innerMax - 15)
                        text: root.bubble.forwardedFrom
                        color: root.ownSide ? "white" : AppColors.textSecondary
                        font.pixelSize: 12
                        font.weight: 500
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                }
                Loader {
                    active: root.bubble.hasReply
                    visible: active
                    sourceComponent: Item {
                        width: innerQuote.width
                        height: innerQuote.height + 5
                        BubbleReplyQuote {
                            id: innerQuote
                            bubble: root.bubble
                            ownSide: root.ownSide
                            maxWidth: textBox.innerMax
                            fillWidth: textBox.bodyWidth
                        }
                    }
                }
                Loader {
                    active: textBox.previewAbove
                    visible: active
                    sourceComponent: Item {
                        width: cardAbove.width
                        height: cardAbove.height + (textBox.hasText ? 6 : 0)
                        BubbleLinkPreview {
                            id: cardAbove
                            bubble: root.bubble
                            ownSide: root.ownSide
                            cardWidth: textBox.innerMax
                        }
                    }
                }
                BubbleTextColumn {
                    id: messageText
                    objectName: "messageText"
                    bubble: root.bubble
                    ownSide: root.ownSide
                    maxWidth: textBox.innerMax
                    fontSize: root.bubble.fontSize
                    metaWidth: root.bubble.showMeta && !root.bubble.hasReactions ? meta.implicitWidth + 6 : 0
                }
                Loader {
                    id: richBlocks
                    active: textBox.hasBlocks
                    visible: active
                    sourceComponent: BubbleRichBlocks {
                        topPadding: textBox.hasText ? 8 : 0
                        // Room for the meta row when nothing follows.
                        bottomPadding: textBox.metaLine && !textBox.previewBelow ? 18 : 0
                        bubble: root.bubble
                        ownSide: root.ownSide
                        maxWidth: textBox.innerMax
                    }
                }
                Loader {
                    active: textBox.previewBelow
                    visible: active
                    sourceComponent: Item {
                        readonly property real gap: textBox.hasText || textBox.hasBlocks ? 7 : 0
                        width: cardBelow.width
                        height: gap + cardBelow.height + (textBox.metaLine ? 18 : 0)
                        BubbleLinkPreview {
                            id: cardBelow
                            y: parent.gap
                            bubble: root.bubble
                            ownSide: root.ownSide
                            cardWidth: textBox.innerMax
                        }
                    }
                }
                Item {
                    visible: root.bubble.showTranslation
                    width: 1
                    height: 7
                }
                Rectangle {
                    objectName: "translationBlock"
                    visible: root.bubble.showTranslation
                    width: Math.min(root.maxBubbleWidth - parent.parent.padX * 2, Math.max(translationColumn.implicitWidth + 20, 120))
                    height: translationColumn.implicitHeight + 15
                    id: translationBox
                    radius: 7
                    color: root.ownSide ? Qt.rgba(1, 1, 1, 0.10)
                        : (ThemeController.dark ? Qt.rgba(0x3A / 255, 0x3A / 255, 0x3C / 255, 0.8) : Qt.rgba(1, 1, 1, 0.8))
                    Item {
                        width: 2.5
                        height: parent.height
                        clip: true
                        Rectangle {
                            width: 14
                            height: parent.height
                            radius: 7
                            color: root.ownSide ? Qt.rgba(1, 1, 1, 0.7) : AppColors.textSecondary
                        }
                    }
                    Column {
                        id: translationColumn
                        x: 10
                        y: 7
                        spacing: 4
                        Row {
                            visible: root.bubble.isTranslating
                            spacing: 8
                            BusyIndicator {
                                width: 13
                                height: 13
                                running: root.bubble.isTranslating && root.visible
                            }
                            Text {
                                text: L10n.Strings.tr("messageBubbleTranslating")
                                color: root.ownSide ? Qt.rgba(1, 1, 1, 0.7) : AppColors.textSecondary
                                font.pixelSize: 13
                            }
                        }
                        Text {
                            visible: !root.bubble.isTranslating
                            text: L10n.Strings.tr("messageActionTranslate")
                            color: root.ownSide ? Qt.rgba(1, 1, 1, 0.7) : AppColors.textSecondary
                            font.pixelSize: 12
                            font.weight: 600
                        }
                        BubbleTextColumn {
                            visible: !root.bubble.isTranslating
                            bubble: root.bubble
                            translation: true
                            ownSide: root.ownSide
                            maxWidth: root.maxBubbleWidth - 60
                        }
                    }
                }
                BubbleReactions {
                    visible: root.bubble.hasReactions
                    topPadding: 6
                    bubble: root.bubble
                    ownSide: root.ownSide
                    width: Math.min(implicitWidth, root.maxBubbleWidth - 24)
                }
            }
            BubbleMeta {
                id: meta
                visible: root.bubble.showMeta
                bubble: root.bubble
                metaColor: root.metaColor
                x: parent.width - parent.padX - implicitWidth + 2
                y: parent.height - parent.padY - height + 1
            }
        }
    }

    // Photo, video, sticker or dice, with a caption under it or inside one bubble. Photos and
    // videos draw their own meta and chips; stickers and dice get them floating below.
    Component {
        id: mediaBubble
        Column {
            spacing: root.bubble.groupsCaption ? 0 : 4
            BubbleFloatingMeta {
                id: mediaWrap
                bubble: root.bubble
                ownSide: root.ownSide
                content: mediaContent
            }
            Item {
                visible: root.bubble.hasCaption
                width: root.bubble.groupsCaption ? mediaWrap.width : captionColumn.width + 24
                height: captionColumn.height + 20
                anchors.right: root.ownSide ? parent.right : undefined
                BubbleGlass {
                    anchors.fill: parent
                    ownSide: root.ownSide
                }
                BubbleTextColumn {
                    id: captionColumn
                    x: 12
                    y: 10
                    bubble: root.bubble
                    ownSide: root.ownSide
                    maxWidth: (root.bubble.groupsCaption ? mediaWrap.width : root.maxBubbleWidth) - 24
                    metaWidth: root.bubble.showMeta && !root.bubble.hasReactions ? captionMeta.implicitWidth + 6 : 0
                }
                BubbleMeta {
                    id: captionMeta
                    visible: root.bubble.showMeta
                    bubble: root.bubble
                    metaColor: root.ownSide ? Qt.rgba(1, 1, 1, 0.72) : AppColors.textTertiary
                    x: parent.width - 12 - implicitWidth + 2
                    y: parent.height - 10 - height + 1
                }
            }
        }
    }
    Component {
        id: mediaContent
        Item {
            readonly property bool ownMeta: root.bubble.kind === "photo" || root.bubble.kind === "video"
            width: media.width
            height: media.height
            BubbleGlass {
                visible: root.bubble.kind === "dice" || root.bubble.groupsCaption
                anchors.fill: parent
                ownSide: root.ownSide
            }
            BubbleMedia {
                id: media
                bubble: root.bubble
                ownSide: root.ownSide
                layoutWidth: root.layoutWidth
                squareCorners: root.bubble.groupsCaption
                onOpenImage: root.openImage()
                onPlayVideo: root.playVideo()
                onOpenSticker: root.openSticker()
                onCancelUpload: root.cancelUpload()
            }
            BubbleReactions {
                visible: parent.ownMeta && root.bubble.hasReactions && !root.bubble.hasCaption
                x: 6
                y: parent.height - height - 6
                bubble: root.bubble
                ownSide: root.ownSide
            }
            Rectangle {
                objectName: "mediaMetaPill"
                visible: parent.ownMeta && root.bubble.showMeta && !root.bubble.hasCaption
                x: parent.width - width - 6
                y: parent.height - height - 6
                width: mediaMeta.implicitWidth + 12
                height: 20
                radius: 10
                color: Qt.rgba(0, 0, 0, 0.45)
                BubbleMeta {
                    id: mediaMeta
                    anchors.centerIn: parent
                    bubble: root.bubble
                    metaColor: "white"
                }
            }
        }
    }

    // Cards: files, voice notes, music, checklists, locations and calls, with the meta
    // floating over them.
    Component {
        id: cardBubble
        BubbleFloatingMeta {
            bubble: root.bubble
            ownSide: root.ownSide
            content: root.bubble.kind === "document" ? fileCard
                : root.bubble.kind === "voice" ? voiceCard
                : root.bubble.kind === "music" ? musicCard
                : root.bubble.kind === "checklist" ? checklistCard
                : root.bubble.kind === "location" ? locationCard
                : root.bubble.kind === "call" ? callCard : labelCard
        }
    }
    // The bubble's own player for its voice note or music; released with the bubble.
    Component {
        id: bubblePlayer
        VoicePlayer {}
    }
    Component {
        id: voiceCard
        Item {
            id: voiceBox
            objectName: "voiceBubble"
            readonly property VoicePlayer player: bubblePlayer.createObject(voiceBox)
            readonly property real bottomSpace: root.bubble.floatMeta && !root.bubble.floatChips ? 14 : 0
            width: Math.min(voice.implicitWidth + 24, root.maxBubbleWidth)
            height: voice.implicitHeight + 20 + bottomSpace
            Component.onDestruction: if (player) player.dispose()
            BubbleGlass {
                anchors.fill: parent
                ownSide: root.ownSide
            }
            VoiceNoteCard {
                id: voice
                x: 12
                y: 10
                width: parent.width - 24
                player: voiceBox.player
                fileId: root.bubble.voiceFileId
                lengthSeconds: root.bubble.voiceDuration
                waveform: root.bubble.voiceWaveform
                ownSide: root.ownSide
            }
        }
    }
    Component {
        id: musicCard
        Item {
            id: musicBox
            objectName: "musicBubble"
            readonly property VoicePlayer player: bubblePlayer.createObject(musicBox)
            readonly property real bottomSpace: root.bubble.floatMeta && !root.bubble.floatChips ? 20 : 0
            width: music.width
            height: music.height + bottomSpace
            Component.onDestruction: if (player) player.dispose()
            // The card's own fill carried on under it, where the time goes.
            Rectangle {
                visible: musicBox.bottomSpace > 0
                anchors.fill: parent
                radius: music.radius
                color: music.color
                border.width: 0.5
                border.color: AppColors.separator
            }
            MusicCard {
                id: music
                player: musicBox.player
                title: root.bubble.musicTitle
                performer: root.bubble.musicPerformer
                fileId: root.bubble.musicFileId
                lengthSeconds: root.bubble.musicDuration
                coverFileId: root.bubble.musicCoverFileId
                border.width: musicBox.bottomSpace > 0 ? 0 : 0.5
                windowWidth: root.Window.width > 0 ? root.Window.width : root.layoutWidth
            }
        }
    }
    Component {
        id: fileCard
        BubbleFileCard {
            bubble: root.bubble
            ownSide: root.ownSide
            maxWidth: root.maxBubbleWidth
            metaWidth: root.bubble.floatMeta ? 64 : 0
            onCancelUpload: root.cancelUpload()
        }
    }
    Component {
        id: checklistCard
        BubbleChecklistCard {
            bubble: root.bubble
            ownSide: root.ownSide
            maxWidth: root.maxBubbleWidth
            bottomSpace: root.bubble.floatMeta && !root.bubble.floatChips ? 14 : 0
        }
    }
    Component {
        id: locationCard
        BubbleLocationCard {
            bubble: root.bubble
        }
    }
    Component {
        id: callCard
        BubbleCallCard {
            bubble: root.bubble
            ownSide: root.ownSide
            metaWidth: root.bubble.floatMeta && !root.bubble.floatChips ? 64 : 0
        }
    }
    // Any other card: its label.
    Component {
        id: labelCard
        Item {
            width: Math.min(cardText.implicitWidth, root.maxBubbleWidth - 24) + 24 + 72
            height: Math.max(cardText.implicitHeight, 16) + 20
            BubbleGlass {
                anchors.fill: parent
                ownSide: root.ownSide
            }
            Text {
                id: cardText
                objectName: "cardLabel"
                x: 12
                y: 10
                width: Math.min(implicitWidth, root.maxBubbleWidth - 24)
                text: root.bubble.cardLabel
                color: root.ownSide ? "white" : AppColors.textPrimary
                font.pixelSize: 14
                elide: Text.ElideRight
            }
        }
    }
}
