/*
 * Keeps a QTextDocument and the controller's text equal in both directions. A document edit enters
 * through onContentsChange() and goes to the controller; a controller change enters through
 * onControllerChanged(), which writes the differing part back and hands the valid entities to the
 * highlighter. m_writing marks the object's own edits so that they do not return to the controller
 * as typing. Custom emoji sit in the document as object characters that carry their placeholder
 * code; drawObject() looks the code up and paints the cached image, or the fallback text while
 * there is none. The document and the controller may be set in either order.
 */
#include "composer_text_document.h"

#include "chat/stickers/custom_emoji_center.h"
#include "chat/stickers/custom_emoji_state.h"
#include "emoji_text_controller.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QQuickTextDocument>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cmath>

// Draws the controller's valid ranges as formats of each block.
class ComposerHighlighter : public QSyntaxHighlighter {
public:
    ComposerHighlighter(QTextDocument *document, ComposerTextDocument *owner)
        : QSyntaxHighlighter(document),
          m_owner(owner)
    {}

    void setRanges(QList<ComposerTextEntity> ranges)
    {
        // Rehighlighting visits every block, so equal ranges stop here.
        if (ranges == m_ranges)
            return;
        m_ranges = std::move(ranges);
        rehighlight();
    }

protected:
    void highlightBlock(const QString &text) override
    {
        // QSyntaxHighlighter clears a block's formats before this call, so an early return leaves
        // the block plain.
        if (m_ranges.isEmpty())
            return;
        const int blockStart = currentBlock().position();
        const int blockEnd = blockStart + int(text.size());
        // setFormat() replaces what an earlier call set, so overlapping ranges cannot be applied
        // one by one. The block is cut at each range edge and each piece gets one merged format.
        // In a block of 10 characters with bold 0 to 5 and italic 3 to 8, the cuts are 0, 3, 5, 8,
        // 10: bold, both, italic, nothing.
        QList<int> cuts{blockStart, blockEnd};
        QList<ComposerTextEntity> inBlock;
        for (const ComposerTextEntity &e : std::as_const(m_ranges)) {
            const int s = std::max(e.start, blockStart);
            const int end = std::min(e.start + e.length, blockEnd);
            if (end <= s)
                continue;
            inBlock.append(e);
            cuts << s << end;
        }
        if (inBlock.isEmpty())
            return;
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        for (qsizetype i = 0; i + 1 < cuts.size(); ++i) {
            const int c = cuts.at(i);
            const int d = cuts.at(i + 1);
            QTextCharFormat format;
            bool any = false;
            for (const ComposerTextEntity &e : std::as_const(inBlock)) {
                if (e.start < d && e.start + e.length > c)
                    any |= applyStyle(format, e.type);
            }
            if (any)
                setFormat(c - blockStart, d - c, format);
        }
    }

private:
    // Adds one entity's style to a format that may already hold others. Where two set the same
    // property the later in the list wins: a spoiler followed by a block quote shows the quote's
    // background. Returns false for a type without a style, so that a piece with only such types
    // gets no format.
    bool applyStyle(QTextCharFormat &format, const QString &type) const
    {
        const QColor base = m_owner->textColor().isValid() ? m_owner->textColor() : QColor(Qt::black);
        if (type == u"textEntityTypeBold") {
            format.setFontWeight(700);
        } else if (type == u"textEntityTypeItalic") {
            format.setFontItalic(true);
        } else if (type == u"textEntityTypeUnderline") {
            format.setFontUnderline(true);
        } else if (type == u"textEntityTypeStrikethrough") {
            format.setFontStrikeOut(true);
        } else if (type == u"textEntityTypeCode" || type == u"textEntityTypePre" || type == u"textEntityTypePreCode") {
            format.setFontFamilies({QStringLiteral("monospace")});
        } else if (type == u"textEntityTypeSpoiler") {
            QColor fg = base;
            // Text at 8 % opacity over a 28 % block of the same colour can hardly be read, yet
            // keeps its width, so the line does not reflow.
            fg.setAlphaF(0.08f);
            QColor bg = base;
            bg.setAlphaF(0.28f);
            format.setForeground(fg);
            format.setBackground(bg);
        } else if (type == u"textEntityTypeBlockQuote") {
            format.setBackground(QColor(0, 0, 0, 15));
        } else if (type == u"textEntityTypeTextUrl") {
            // A link reads as one: the accent colour, underlined.
            format.setForeground(m_owner->linkColor());
            format.setFontUnderline(true);
        } else {
            return false;
        }
        return true;
    }

    ComposerTextDocument *m_owner;
    QList<ComposerTextEntity> m_ranges;
};

ComposerTextDocument::ComposerTextDocument(QObject *parent) : QObject(parent) {}

ComposerTextDocument::~ComposerTextDocument() = default;

void ComposerTextDocument::setController(EmojiTextEditingController *controller)
{
    if (m_controller == controller)
        return;
    // The old controller must no longer write into the document.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (m_controller) {
        connect(m_controller, &EmojiTextEditingController::changed, this, &ComposerTextDocument::onControllerChanged);
        // The new controller's text replaces what the document holds. With a null controller the
        // document keeps its text.
        onControllerChanged();
    }
    emit controllerChanged();
}

void ComposerTextDocument::setDocument(QQuickTextDocument *document)
{
    if (m_quickDocument == document)
        return;
    m_quickDocument = document;
    setTextDocument(document ? document->textDocument() : nullptr);
    emit documentChanged();
}

void ComposerTextDocument::setTextColor(const QColor &color)
{
    if (m_textColor == color)
        return;
    m_textColor = color;
    // Emoji drawn in the text colour are decoded again with the new tint.
    for (auto it = m_images.begin(); it != m_images.end();) {
        // An emoji the center does not know is dropped too, as it may be one that takes the tint.
        const auto sticker = CustomEmojiCenter::shared().get(it.key());
        if (!sticker || sticker->needsRepainting)
            it = m_images.erase(it);
        else
            ++it;
    }
    if (m_highlighter)
        m_highlighter->rehighlight();
    emit textColorChanged();
}

void ComposerTextDocument::setLinkColor(const QColor &color)
{
    if (m_linkColor == color)
        return;
    m_linkColor = color;
    if (m_highlighter)
        m_highlighter->rehighlight();
    emit linkColorChanged();
}

void ComposerTextDocument::setTextDocument(QTextDocument *document)
{
    if (m_document == document)
        return;
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    delete m_highlighter;
    m_highlighter = nullptr;
    m_document = document;
    if (!m_document)
        return;
    // From here the layout asks this object for the size and the drawing of each character whose
    // format has kObjectType.
    m_document->documentLayout()->registerHandler(kObjectType, this);
    m_highlighter = new ComposerHighlighter(m_document, this);
    connect(m_document, &QTextDocument::contentsChange, this, &ComposerTextDocument::onContentsChange);
    // When both sides already hold text, the controller's wins.
    if (m_controller)
        onControllerChanged();
}

QString ComposerTextDocument::documentText() const
{
    QString out;
    if (!m_document)
        return out;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        // One newline per block boundary and one code per object character keep indexes here equal
        // to document positions, which writeToDocument() relies on.
        if (block != m_document->begin())
            out.append(u'\n');
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QString text = fragment.text();
            const QTextCharFormat format = fragment.charFormat();
            if (format.objectType() == kObjectType) {
                const QChar code(char16_t(format.intProperty(kCodeProperty)));
                // Equal emoji side by side have the same format and can form one fragment, so each
                // object character in it is replaced.
                text.replace(QChar::ObjectReplacementCharacter, code);
            }
            out.append(text);
        }
    }
    // A soft line break (Shift+Enter) is a line break of the message.
    out.replace(QChar::LineSeparator, u'\n');
    return out;
}

void ComposerTextDocument::syncSelection(int start, int end)
{
    // Cursor moves caused by the object's own edits are not the user's and are left out.
    if (m_controller && !m_writing)
        m_controller->setSelection(start, end);
}

void ComposerTextDocument::onContentsChange(int position, int, int charsAdded)
{
    if (m_writing || !m_controller)
        return;
    const QString text = documentText();
    // A change of formats alone leaves the text equal and ends here.
    if (text == m_controller->text())
        return;
    // The document's length includes a closing paragraph separator that documentText() does not
    // return, so a change reported over the whole document could put the cursor one past the text.
    const int cursor = std::min<int>(position + charsAdded, int(text.size()));
    m_controller->setValue(text, cursor, cursor);
    // A typed or pasted private-use character that already stands for a custom emoji is
    // shown as that emoji.
    bool typedPlaceholder = false;
    for (QChar c : text) {
        if (c.unicode() >= EmojiTextEditingController::kFirstPlaceholder
            && c.unicode() <= EmojiTextEditingController::kLastPlaceholder && m_controller->placeholder(c.unicode())) {
            typedPlaceholder = true;
            break;
        }
    }
    if (typedPlaceholder && !m_conversionQueued) {
        // The swap waits for the event loop because this runs inside the document's own change
        // signal. The flag lets several changes share one pass.
        m_conversionQueued = true;
        QTimer::singleShot(0, this, &ComposerTextDocument::convertTypedPlaceholders);
    }
}

void ComposerTextDocument::convertTypedPlaceholders()
{
    m_conversionQueued = false;
    if (!m_document || !m_controller)
        return;
    // Raw text has one character per document position and each swap is one for one, so i stays
    // valid while the loop edits. Emoji already shown read as U+FFFC here, not as their code.
    const QString raw = m_document->toRawText();
    // documentText() gives the same result before and after the swap, so the controller need not
    // hear of it.
    m_writing = true;
    QTextCursor cursor(m_document);
    cursor.beginEditBlock();
    for (int i = 0; i < raw.size(); ++i) {
        const char16_t code = raw.at(i).unicode();
        const auto placeholder = m_controller->placeholder(code);
        if (!placeholder)
            continue;
        QTextCharFormat format;
        format.setObjectType(kObjectType);
        format.setProperty(kCodeProperty, int(code));
        cursor.setPosition(i);
        cursor.setPosition(i + 1, QTextCursor::KeepAnchor);
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    }
    cursor.endEditBlock();
    m_writing = false;
}

void ComposerTextDocument::onControllerChanged()
{
    if (!m_document || !m_controller)
        return;
    const QString &target = m_controller->text();
    // After typing, the controller already holds the document's text: nothing is written and the
    // field's cursor is left alone. The ranges are handed over either way.
    if (documentText() != target) {
        writeToDocument(target);
        // Sent after the write, when these positions exist in the document.
        emit selectionRequested(m_controller->selectionStart(), m_controller->selectionEnd());
    }
    m_highlighter->setRanges(m_controller->validEntities());
}

void ComposerTextDocument::writeToDocument(const QString &target)
{
    const QString current = documentText();
    const int oldSize = int(current.size());
    const int newSize = int(target.size());
    // Finds the common start, then the common end without crossing it. From "abcd" to "abXd", p is
    // 2 and oe and ne are 3, so only "c" is replaced. From "aa" to "aaa", p and oe are 2 and ne is
    // 3, so one "a" is inserted at 2.
    int p = 0;
    while (p < std::min(oldSize, newSize) && current.at(p) == target.at(p))
        ++p;
    int oe = oldSize;
    int ne = newSize;
    while (oe > p && ne > p && current.at(oe - 1) == target.at(ne - 1)) {
        --oe;
        --ne;
    }
    m_writing = true;
    QTextCursor cursor(m_document);
    // One edit block makes the removal and the inserts a single undo step.
    cursor.beginEditBlock();
    cursor.setPosition(p);
    cursor.setPosition(oe, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // Given explicitly, since text inserted right after an emoji would otherwise take on its
    // object format.
    const QTextCharFormat plain;
    QString run;
    auto flush = [&] {
        if (!run.isEmpty())
            cursor.insertText(run, plain);
        run.clear();
    };
    for (int i = p; i < ne; ++i) {
        const QChar c = target.at(i);
        if (const auto placeholder = m_controller->placeholder(c.unicode())) {
            // The gathered text has to go in before the emoji to keep the order.
            flush();
            CustomEmojiCenter::shared().request(placeholder->id);
            QTextCharFormat format;
            format.setObjectType(kObjectType);
            format.setProperty(kCodeProperty, int(c.unicode()));
            cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
        } else {
            run.append(c);
        }
    }
    flush();
    cursor.endEditBlock();
    m_writing = false;
}

QSizeF ComposerTextDocument::intrinsicSize(QTextDocument *, int, const QTextFormat &)
{
    // 24 by 22: one unit of space on each side of the emoji, which drawObject() skips with its
    // left + 1.
    return QSizeF(kEmojiSize + 2, kEmojiSize);
}

QImage ComposerTextDocument::emojiImage(qint64 id)
{
    const auto it = m_images.constFind(id);
    if (it != m_images.constEnd())
        return *it;
    // An empty image means "not yet". Painting may ask many times while a load runs, and m_loading
    // keeps that to one request.
    if (!m_loading.contains(id)) {
        m_loading.insert(id);
        loadEmojiImage(id);
    }
    return {};
}

QCoro::Task<> ComposerTextDocument::loadEmojiImage(qint64 id)
{
    // The object may be destroyed while the image is decoded, so self is tested before any member
    // is touched.
    QPointer<ComposerTextDocument> self(this);
    const double dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    // Decoded in device pixels, rounded up: at a ratio of 1.25, 22 becomes 27.5 and then 28.
    const int pixels = int(std::ceil(kEmojiSize * std::max(1.0, dpr)));
    QImage image = co_await customEmojiStill(id, QSize(pixels, pixels), m_textColor);
    if (!self)
        co_return;
    // A failed one keeps its fallback text; it is not asked for again.
    if (image.isNull())
        co_return;
    // Cleared on success, so that an image dropped by setTextColor() can be loaded again.
    m_loading.remove(id);
    // Stored before the repaint below, which looks it up through emojiImage().
    m_images.insert(id, image);
    // Lay out and repaint the field: the highlighter pass marks every block changed.
    if (m_document)
        m_document->markContentsDirty(0, m_document->characterCount());
    if (m_highlighter)
        m_highlighter->rehighlight();
    emit emojiImageReady(id);
}

void ComposerTextDocument::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int,
                                      const QTextFormat &format)
{
    if (!m_controller)
        return;
    const auto placeholder = m_controller->placeholder(char16_t(format.intProperty(kCodeProperty)));
    if (!placeholder)
        return;
    // Centred in height: in a rect 30 high the box starts 4 below the top.
    const QRectF box(rect.left() + 1, rect.top() + (rect.height() - kEmojiSize) / 2, kEmojiSize, kEmojiSize);
    const QImage image = emojiImage(placeholder->id);
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (!image.isNull()) {
        painter->drawImage(box, image);
    } else {
        // Until the emoji's file is known its fallback stands in.
        QFont font = painter->font();
        font.setPixelSize(kEmojiSize - 4);
        painter->setFont(font);
        painter->setPen(m_textColor);
        painter->drawText(box, Qt::AlignCenter, placeholder->fallback);
    }
    painter->restore();
}
