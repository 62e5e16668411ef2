import QtQuick
import Vesk.Theme
import Vesk.Chat.Bubbles
import Vesk.Chat.Stickers

// A text with its entities outside bubbles: styled runs, custom emoji, code chips, links and
// mentions, and block quotes as filled boxes when a quote fill is given. Taps reach the model.
Column {
    id: root
    // A TelegramRichTextModel; its text and entities come from C++ or its text property.
    required property TelegramRichTextModel content
    // The nominal size; drawn at the text-size setting's multiple of it.
    property real pixelSize: 15
    readonly property int drawnPixelSize: AppTextStyle.live.pixelSize(pixelSize)
    // Line spacing as a multiple of the font size; 0: the font's own.
    property real lineHeight: 0
    property color textColor: AppColors.textPrimary
    // null: the theme's accent colour.
    property var linkColor: null
    // 0: no line limit; lines past it are cut off.
    property int maxLines: 0
    // null: block quotes are drawn as text.
    property var quoteFillColor: null
    readonly property color resolvedLinkColor: linkColor !== null ? linkColor : AppColors.accent

    Binding {
        target: root.content
        when: root.content !== null
        property: "quoteBoxes"
        value: root.quoteFillColor !== null
    }

    Repeater {
        model: root.content ? root.content.segments : []
        delegate: Item {
            id: segment
            required property var modelData
            readonly property bool quote: modelData.kind === "quote"
            width: root.width
            height: box.height + modelData.gapAbove + modelData.gapBelow
            Rectangle {
                id: box
                objectName: segment.quote ? "richQuoteBox" : "richTextSegment"
                y: segment.modelData.gapAbove
                width: parent.width
                height: cut.height + (segment.quote ? 14 : 0)
                radius: 8
                color: segment.quote ? root.quoteFillColor : "transparent"
                // Rich text has no line limit of its own: the lines past it are cut off.
                Item {
                    id: cut
                    readonly property real limit: root.maxLines > 0 ? root.maxLines * metrics.lineSpacing + 1 : 0
                    x: segment.quote ? 10 : 0
                    y: segment.quote ? 7 : 0
                    width: parent.width - (segment.quote ? 20 : 0)
                    height: limit > 0 ? Math.min(label.height, limit) : label.height
                    clip: limit > 0 && label.height > limit
                FontMetrics {
                    id: metrics
                    font: label.font
                }
                Text {
                    id: label
                    objectName: "richText"
                    width: parent.width
                    textFormat: Text.RichText
                    wrapMode: Text.Wrap
                    font.pixelSize: root.drawnPixelSize
                    color: root.textColor
                    text: {
                        if (!root.content)
                            return ""
                        root.content.segments // re-read when the content changes
                        ThemeController.codeFontRevision // and when the monospace font changes
                        CustomEmojiImages.installed // puts the emoji image provider on this engine
                        const code = ThemeController.dark ? Qt.rgba(1, 1, 1, 0.10) : Qt.rgba(0, 0, 0, 0.10)
                        const html = root.content.segmentHtml(segment.modelData.index, root.textColor, root.resolvedLinkColor, code, root.drawnPixelSize)
                        if (html.indexOf("image://customemoji/") >= 0)
                            CustomEmojiImages.generation // drawn again once their images arrived
                        const spacing = root.lineHeight > 0
                            ? "line-height:" + Math.round(root.drawnPixelSize * root.lineHeight) + "px; -qt-line-height-type:fixed; " : ""
                        return "<div style=\"" + spacing + "white-space:pre-wrap\">" + html + "</div>"
                    }
                    onLinkActivated: link => { if (root.content) root.content.activate(link) }
                    HoverHandler {
                        cursorShape: label.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
                    }
                }
                }
            }
        }
    }
}
