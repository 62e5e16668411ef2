import QtQuick
import Vesk.Theme
import Vesk.L10n as L10n

// The runs, code blocks and quotes of a message text (or of its translation).
Column {
    id: root
    property var bubble
    property bool translation: false
    property bool ownSide: false
    property real maxWidth: 300
    property color textColor: ownSide ? "white" : AppColors.textPrimary
    property color linkColor: ownSide ? "white" : AppColors.accent
    property real fontSize: 14
    // Line spacing of the runs as a multiple of their font size; 0: the bubble's rule.
    property real lineHeightFactor: 0
    property real metaWidth: 0
    readonly property var blocks: !bubble ? [] : translation ? bubble.translationBlocks : bubble.textBlocks

    spacing: 5

    // Counted rather than listed: another text with as many blocks (an edit, or another message
    // in a reused row) keeps the block views, which take their block from the new list.
    Repeater {
        model: root.blocks.length
        delegate: Loader {
            required property int index
            readonly property var modelData: root.blocks[index] ?? ({})
            sourceComponent: modelData.kind === "pre" ? preBlock
                : modelData.kind === "quote" ? quoteBlock
                : modelData.kind === "meta" ? metaLine : runBlock
        }
    }

    // One set of block views for every block; each reads its block from the loader holding it.
    Component {
        id: runBlock
        BubbleTextRun {
            id: runView
            readonly property var block: parent.modelData
            objectName: "textRun"
            bubble: root.bubble
            translation: root.translation
            blockIndex: runView.block.index
            textColor: root.textColor
            linkColor: root.linkColor
            maxWidth: root.maxWidth
            pixelSize: root.fontSize
            lineHeightFactor: root.lineHeightFactor > 0 ? root.lineHeightFactor : pixelSize >= 30 ? 1.15 : 1.35
            trailingSpace: runView.block.inlineMeta ? root.metaWidth : 0
        }
    }
    Component {
        id: metaLine
        Item {
            width: Math.min(root.maxWidth, root.metaWidth)
            height: 14
        }
    }
    Component {
        id: preBlock
        Rectangle {
            id: preView
            readonly property var block: parent.modelData
            objectName: "preBlock"
            width: root.maxWidth
            height: preColumn.implicitHeight
            radius: 7
            clip: true
            color: ThemeController.dark ? Qt.rgba(1, 1, 1, 0.10) : Qt.rgba(0, 0, 0, 0.10)
            border.width: 0.5
            border.color: Qt.rgba(AppColors.separator.r, AppColors.separator.g, AppColors.separator.b, 0.55)
            Column {
                id: preColumn
                width: parent.width
                Rectangle {
                    visible: preView.block.language !== ""
                    width: parent.width
                    height: visible ? languageLabel.implicitHeight + 9 : 0
                    color: ThemeController.dark ? Qt.rgba(1, 1, 1, 0.045) : Qt.rgba(0, 0, 0, 0.045)
                    Text {
                        id: languageLabel
                        x: 10
                        y: 5
                        width: parent.width - 20
                        textFormat: Text.PlainText
                        text: preView.block.language
                        color: AppColors.textSecondary
                        font.pixelSize: AppTextStyle.live.pixelSize(11)
                        font.weight: 600
                        elide: Text.ElideRight
                    }
                }
                Flickable {
                    width: parent.width
                    height: preText.height + 17
                    contentWidth: preText.width + 20
                    flickableDirection: Flickable.HorizontalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true
                    BubbleTextRun {
                        id: preText
                        x: 10
                        y: 8
                        bubble: root.bubble
                        translation: root.translation
                        blockIndex: preView.block.index
                        textColor: root.textColor
                        linkColor: root.linkColor
                        wrapMode: TextEdit.NoWrap
                        maxWidth: 100000
                        pixelSize: 13
                    }
                }
            }
            TapHandler {
                onTapped: root.bubble.copyText(preView.block.plainText)
            }
        }
    }
    Component {
        id: quoteBlock
        Rectangle {
            readonly property var block: parent.modelData
            id: quoteBox
            objectName: "quoteBlock"
            readonly property bool collapsed: !quoteBox.block.expanded
            width: Math.min(root.maxWidth, quoteColumn.implicitWidth + 17)
            height: quoteColumn.implicitHeight + 14
            radius: 20
            clip: true
            color: ThemeController.dark ? Qt.rgba(0x3A / 255, 0x3A / 255, 0x3C / 255, 0.65) : Qt.rgba(1, 1, 1, 0.65)
            // The bar follows the rounded corners: the left edge of a rounded box.
            Item {
                width: 3
                height: parent.height
                clip: true
                Rectangle {
                    width: 40
                    height: parent.height
                    radius: 20
                    color: AppTheme.brand
                }
            }
            Column {
                id: quoteColumn
                x: 9
                y: 7
                spacing: 4
                Item {
                    id: quoteClip
                    readonly property bool cut: parent.parent.collapsed && quoteText.height > quoteText.lineHeightPx * 3 + 1
                    width: quoteText.width
                    height: cut ? quoteText.lineHeightPx * 3 : quoteText.height
                    clip: true
                    BubbleTextRun {
                        id: quoteText
                        readonly property real lineHeightPx: lineCount > 0 ? height / lineCount : 19
                        bubble: root.bubble
                        translation: root.translation
                        blockIndex: quoteBox.block.index
                        textColor: root.textColor
                        linkColor: root.linkColor
                        maxWidth: root.maxWidth - 17
                        pixelSize: 14
                    }
                }
                Text {
                    objectName: "quoteToggle"
                    visible: quoteBox.block.expandable
                    textFormat: Text.PlainText
                    text: quoteBox.block.expanded ? L10n.Strings.tr("messageBubbleCollapse") : L10n.Strings.tr("messageBubbleExpandQuote")
                    color: AppTheme.brand
                    font.pixelSize: AppTextStyle.live.pixelSize(12)
                    font.weight: 600
                }
            }
            TapHandler {
                enabled: quoteBox.block.expandable
                onTapped: root.bubble.toggleQuote(quoteBox.block.key)
            }
        }
    }
}
