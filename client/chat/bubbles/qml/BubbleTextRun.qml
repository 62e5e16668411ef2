import QtQuick
import Vesk.Theme
import Vesk.Chat.Stickers

// One run of a message text as selectable rich text; links go back to the bubble.
TextEdit {
    id: root
    property var bubble
    property bool translation: false
    property int blockIndex: 0
    property color textColor: AppColors.textPrimary
    property color linkColor: AppColors.accent
    property real maxWidth: 300
    // The nominal size; drawn at the text-size setting's multiple of it.
    property real pixelSize: 14
    readonly property int drawnPixelSize: AppTextStyle.live.pixelSize(pixelSize)
    // Room kept at the end of the last line for the meta row.
    property real trailingSpace: 0
    readonly property bool providerReady: CustomEmojiImages.installed
    // Lines a fixed multiple of the font size apart, not of the font's own line height.
    property real lineHeightFactor: pixelSize >= 30 ? 1.15 : 1.35
    readonly property real lineHeightPx: Math.round(drawnPixelSize * lineHeightFactor)

    readOnly: true
    selectByMouse: true
    persistentSelection: false
    textFormat: TextEdit.RichText
    wrapMode: TextEdit.Wrap
    color: textColor
    selectionColor: Qt.rgba(AppColors.accent.r, AppColors.accent.g, AppColors.accent.b, 0.3)
    font.pixelSize: drawnPixelSize
    width: Math.min(implicitWidth, maxWidth)
    // Written into the document when this string differs: a rich text edit takes every text
    // it is given as new and lays it out again. A plain run goes in without its markup.
    onHtmlChanged: write()
    Component.onCompleted: write()
    function write() {
        if (root.bubble)
            root.bubble.writeRun(root.textDocument, root.translation, root.blockIndex, root.html, root.textColor,
                                 root.lineHeightPx, root.trailingSpace)
    }
    readonly property string html: {
        // The delegate outlives or precedes its bubble while views are made and torn down.
        if (!root.bubble)
            return ""
        CustomEmojiImages.installed // puts the emoji image provider on this engine
        root.bubble.textRevision // drawn again after a reveal or toggle
        ThemeController.codeFontRevision // and after the monospace font changed
        // Drawn again once their images arrived: the generation makes the text differ.
        const generation = root.bubble.runHasCustomEmoji(root.translation, root.blockIndex) ? CustomEmojiImages.generation : 0
        return root.bubble.runHtml(root.translation, root.blockIndex, root.textColor, root.linkColor,
                                   ThemeController.dark ? codeDark : codeLight, root.lineHeightPx, root.trailingSpace,
                                   generation)
    }
    readonly property color codeDark: Qt.rgba(1, 1, 1, 0.10)
    readonly property color codeLight: Qt.rgba(0, 0, 0, 0.10)
    onLinkActivated: link => { if (root.bubble) root.bubble.activate(link) }
    // A run bound to another message (its row was reused) keeps no selection of the last one.
    onBubbleChanged: deselect()

    HoverHandler {
        cursorShape: root.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
    }
}
