import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n

// Text bubble: forward line, reply quote, link preview above or below the text, the text,
// its rich blocks, the translation and the reactions. A plain text makes only the fill, the
// text and the time; every other part comes in through a loader of its own.
Item {
    id: root
    BubblePalette {
        id: colors
    }
    required property var bubble
    // The bubble's BubbleTextPart.
    readonly property var part: bubble.content
    property bool ownSide: false
    property real maxBubbleWidth: 300
    property color metaColor: colors.incomingMeta

    readonly property real padX: part.emojiOnly ? 10 : 12
    readonly property real padY: part.emojiOnly ? 7 : 10
    readonly property real innerMax: maxBubbleWidth - padX * 2
    readonly property bool hasText: bubble.hasText
    readonly property bool hasBlocks: part.hasRichBlocks
    readonly property bool previewAbove: part.hasLinkPreview && part.linkPreview.aboveText
    readonly property bool previewBelow: part.hasLinkPreview && !part.linkPreview.aboveText
    // The meta gets a line of its own under a card or blocks that end the bubble.
    readonly property bool metaLine: bubble.showMeta && !bubble.hasReactions && !bubble.showTranslation
        && (previewBelow || hasBlocks)
    // Widest part other than the quote, which fills it.
    readonly property real bodyWidth: Math.max(messageText.width, part.hasLinkPreview ? innerMax : 0,
                                               footer.item ? footer.item.blocksWidth : 0,
                                               header.item ? header.item.forwardWidth : 0)

    width: Math.max(textColumn.width, meta.implicitWidth) + padX * 2
    height: textColumn.height + padY * 2

    BubbleGlass {
        anchors.fill: parent
        ownSide: root.ownSide
    }
    Column {
        id: textColumn
        x: root.padX
        y: root.padY
        spacing: 0
        Loader {
            id: header
            active: root.part.forwardedFrom !== "" || root.bubble.hasReply || root.previewAbove
            sourceComponent: headerParts
        }
        BubbleTextColumn {
            id: messageText
            objectName: "messageText"
            bubble: root.bubble
            ownSide: root.ownSide
            maxWidth: root.innerMax
            fontSize: root.part.fontSize
            metaWidth: root.bubble.showMeta && !root.bubble.hasReactions ? meta.implicitWidth + 6 : 0
        }
        Loader {
            id: footer
            active: root.hasBlocks || root.previewBelow || root.bubble.showTranslation || root.bubble.hasReactions
            sourceComponent: footerParts
        }
    }
    BubbleMeta {
        id: meta
        objectName: "textMeta"
        visible: root.bubble.showMeta
        bubble: root.bubble
        metaColor: root.metaColor
        x: root.bubble.metaOnLeft && !root.metaLine && !root.bubble.showTranslation
            ? root.padX - 2 : root.width - root.padX - implicitWidth + 2
        y: root.height - root.padY - height + 1
    }

    // Forward line, reply quote and a link preview above the text, each when the message has it.
    Component {
        id: headerParts
        Column {
            readonly property real forwardWidth: forwardLine.width
            Loader {
                id: forwardLine
                active: root.part.forwardedFrom !== ""
                sourceComponent: Row {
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
                        width: Math.min(implicitWidth, root.innerMax - 15)
                        textFormat: Text.PlainText
                        text: root.part.forwardedFrom
                        color: root.ownSide ? "white" : AppColors.textSecondary
                        font.pixelSize: AppTextStyle.live.pixelSize(12)
                        font.weight: 500
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }
            Loader {
                active: root.bubble.hasReply
                sourceComponent: Item {
                    width: innerQuote.width
                    height: innerQuote.height + 5
                    BubbleReplyQuote {
                        id: innerQuote
                        bubble: root.bubble
                        ownSide: root.ownSide
                        maxWidth: root.innerMax
                        fillWidth: root.bodyWidth
                    }
                }
            }
            Loader {
                active: root.previewAbove
                sourceComponent: Item {
                    width: cardAbove.width
                    height: cardAbove.height + (root.hasText ? 6 : 0)
                    BubbleLinkPreview {
                        id: cardAbove
                        bubble: root.bubble
                        ownSide: root.ownSide
                        cardWidth: root.innerMax
                    }
                }
            }
        }
    }

    // Rich blocks, a link preview below the text, the translation and the reactions.
    Component {
        id: footerParts
        Column {
            readonly property real blocksWidth: root.hasBlocks ? richBlocks.width : 0
            Loader {
                id: richBlocks
                active: root.hasBlocks
                sourceComponent: BubbleRichBlocks {
                    topPadding: root.hasText ? 8 : 0
                    // Room for the meta row when nothing follows.
                    bottomPadding: root.metaLine && !root.previewBelow ? 18 : 0
                    bubble: root.bubble
                    ownSide: root.ownSide
                    maxWidth: root.innerMax
                }
            }
            Loader {
                active: root.previewBelow
                sourceComponent: Item {
                    readonly property real gap: root.hasText || root.hasBlocks ? 7 : 0
                    width: cardBelow.width
                    height: gap + cardBelow.height + (root.metaLine ? 18 : 0)
                    BubbleLinkPreview {
                        id: cardBelow
                        y: parent.gap
                        bubble: root.bubble
                        ownSide: root.ownSide
                        cardWidth: root.innerMax
                    }
                }
            }
            Loader {
                active: root.bubble.showTranslation
                sourceComponent: translationComponent
            }
            Loader {
                active: root.bubble.hasReactions
                sourceComponent: BubbleReactions {
                    topPadding: 6
                    bubble: root.bubble
                    ownSide: root.ownSide
                    width: Math.min(implicitWidth, root.maxBubbleWidth - 24)
                }
            }
        }
    }

    // The translation under the text, after a gap of 7.
    Component {
        id: translationComponent
        Item {
            width: translationBox.width
            height: translationBox.height + 7
            Rectangle {
                id: translationBox
                objectName: "translationBlock"
                y: 7
                width: Math.min(root.maxBubbleWidth - root.padX * 2, Math.max(translationColumn.implicitWidth + 20, 120))
                height: translationColumn.implicitHeight + 15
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
                    Loader {
                        active: root.bubble.isTranslating
                        visible: active
                        sourceComponent: Row {
                            spacing: 8
                            BusyIndicator {
                                width: 13
                                height: 13
                                running: root.visible && WindowScene.seen
                            }
                            Text {
                                textFormat: Text.PlainText
                                text: L10n.Strings.tr("messageBubbleTranslating")
                                color: root.ownSide ? Qt.rgba(1, 1, 1, 0.7) : AppColors.textSecondary
                                font.pixelSize: AppTextStyle.live.pixelSize(13)
                            }
                        }
                    }
                    Text {
                        visible: !root.bubble.isTranslating
                        textFormat: Text.PlainText
                        text: L10n.Strings.tr("messageActionTranslate")
                        color: root.ownSide ? Qt.rgba(1, 1, 1, 0.7) : AppColors.textSecondary
                        font.pixelSize: AppTextStyle.live.pixelSize(12)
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
        }
    }
}
