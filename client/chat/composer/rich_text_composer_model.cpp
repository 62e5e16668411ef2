/*
 * Holds a composition as an ordered list of blocks, each with a text controller or a table draft,
 * and joins them into one text with entities. The formatting methods work on controller(), which
 * belongs to the active text block. insertTable splits that block at the selection, so a table
 * gets a text block on either side. result() walks the blocks in order and moves each part's
 * entities to its place in the joined text. submit and cancel share m_answered, so only the first
 * of them gets through.
 */
#include "rich_text_composer_model.h"

#include "l10n/app_strings.h"

#include <QUrl>
#include <algorithm>

namespace {
const QString kBold = QStringLiteral("textEntityTypeBold");
// Typed over: the link button attaches no link, it only selects an address to replace.
const QString kLinkPlaceholder = QStringLiteral("https://example.com");

int lineStartBefore(const QString &text, int p)
{
    // At p 0 the search below would start at -1, which lastIndexOf takes as the last character, so
    // the start of the text is handled first.
    if (p <= 0)
        return 0;
    // The search starts before p, so a line feed right at the cursor counts as the end of this
    // line. In "ab\ncd", p 2 gives 0 and p 3 gives 3.
    const qsizetype feed = text.lastIndexOf(u'\n', p - 1);
    return feed < 0 ? 0 : int(feed) + 1;
}

int lineEndFrom(const QString &text, int p)
{
    const qsizetype feed = text.indexOf(u'\n', p);
    return feed < 0 ? int(text.size()) : int(feed);
}
} // namespace

void RichComposerBlock::setTableNumber(int number)
{
    // renumberTables sets every table's number again; this check keeps the unchanged ones from
    // signalling.
    if (number == m_tableNumber)
        return;
    m_tableNumber = number;
    emit tableNumberChanged();
}

RichTextComposerModel::RichTextComposerModel(QObject *parent) : RichTextComposerModel(QString(), Options{}, parent) {}

RichTextComposerModel::RichTextComposerModel(const QString &initialText, Options options, QObject *parent)
    : QObject(parent),
      m_options(std::move(options))
{
    // The list starts with a text block, and only table blocks are ever taken out, so
    // m_blocks.first() exists and has a controller. controller() relies on this.
    RichComposerBlock *first = createTextBlock(initialText);
    m_blocks << first;
    m_active = first;
}

QString RichTextComposerModel::title() const { return AppStrings::t(m_options.titleKey); }
QString RichTextComposerModel::submitText() const { return AppStrings::t(m_options.submitKey); }
QString RichTextComposerModel::hintText() const { return AppStrings::t(m_options.hintKey); }

QVariantList RichTextComposerModel::blocksForView() const
{
    QVariantList out;
    for (RichComposerBlock *block : m_blocks)
        out << QVariant::fromValue(block);
    return out;
}

int RichTextComposerModel::activeBlock() const { return int(m_blocks.indexOf(m_active.data())); }

EmojiTextEditingController *RichTextComposerModel::controller() const
{
    return m_active ? m_active->controller() : m_blocks.first()->controller();
}

bool RichTextComposerModel::hasAnyText() const
{
    // Tables have no controller and are not counted, so a composition of tables and blank text
    // answers false.
    return std::any_of(m_blocks.cbegin(), m_blocks.cend(), [](const RichComposerBlock *b) {
        return b->controller() && !isBlankText(b->controller()->text());
    });
}

QStringList RichTextComposerModel::activeFormats() const
{
    static const QStringList kinds{
        QStringLiteral("textEntityTypeBold"),      QStringLiteral("textEntityTypeItalic"),
        QStringLiteral("textEntityTypeUnderline"), QStringLiteral("textEntityTypeStrikethrough"),
        QStringLiteral("textEntityTypeCode"),      QStringLiteral("textEntityTypeSpoiler")};
    QStringList out;
    EmojiTextEditingController *c = controller();
    // Without a selection no format is reported, even when the cursor stands inside formatted
    // text.
    if (!c->hasSelection())
        return out;
    for (const QString &kind : kinds) {
        if (c->selectionHasFormat(kind))
            out << kind;
    }
    return out;
}

RichComposerBlock *RichTextComposerModel::createTextBlock(const QString &text)
{
    auto *controller = new EmojiTextEditingController(this);
    // The text is set before the signal is connected, so filling a new block does not raise
    // contentChanged.
    controller->setText(text);
    auto *block = new RichComposerBlock(controller, nullptr, this);
    connect(controller, &EmojiTextEditingController::changed, this, &RichTextComposerModel::contentChanged);
    return block;
}

void RichTextComposerModel::setActive(RichComposerBlock *block)
{
    if (block == m_active)
        return;
    m_active = block;
    emit activeBlockChanged();
    // activeFormats() reads the active controller, so its answer can change with the block
    // although no text did.
    emit contentChanged();
}

void RichTextComposerModel::activate(int blockIndex)
{
    // Table blocks are passed over, because the active block must have a controller for the
    // formatting methods.
    if (blockIndex >= 0 && blockIndex < m_blocks.size() && m_blocks.at(blockIndex)->controller())
        setActive(m_blocks.at(blockIndex));
}

std::pair<int, int> RichTextComposerModel::selectionOrEnd() const
{
    const EmojiTextEditingController *c = controller();
    const int size = int(c->text().size());
    const int a = c->selectionStart();
    const int b = c->selectionEnd();
    // A negative position means there is no cursor, and the end of the text stands in for it.
    // Otherwise the ends are put in order and cut to the text: 7 and 3 in a text of 5 give 3 and
    // 5.
    if (a < 0 || b < 0)
        return {size, size};
    return {std::min(std::min(a, b), size), std::min(std::max(a, b), size)};
}

void RichTextComposerModel::insertPlaceholder(const QString &text, const QString &kind)
{
    EmojiTextEditingController *c = controller();
    // Read before the insertion, which changes the text. The placeholder is then selected so that
    // typing replaces it: "Heading" put in at 4 selects 4 to 11.
    const int anchor = selectionOrEnd().first;
    c->insertFormattedText(text, kind);
    c->setSelection(anchor, anchor + int(text.size()));
}

void RichTextComposerModel::toggleFormat(const QString &kind, const QString &placeholderKey)
{
    EmojiTextEditingController *c = controller();
    if (c->hasSelection())
        c->toggleFormat(kind);
    else
        insertPlaceholder(AppStrings::t(placeholderKey), kind);
}

void RichTextComposerModel::insertLink() { insertPlaceholder(kLinkPlaceholder, {}); }

void RichTextComposerModel::insertCodeBlock()
{
    controller()->insertFormattedText(QStringLiteral("\ncode\n"), QStringLiteral("textEntityTypePre"));
}

void RichTextComposerModel::insertHeading()
{
    EmojiTextEditingController *c = controller();
    // A selection is formatted as it stands. Without one the whole line around the cursor is
    // formatted, and only an empty line, where start equals end, gets a placeholder.
    if (c->hasSelection()) {
        const auto [a, b] = selectionOrEnd();
        c->formatRange(a, b);
        return;
    }
    const int p = selectionOrEnd().first;
    const int start = lineStartBefore(c->text(), p);
    const int end = lineEndFrom(c->text(), p);
    if (end > start)
        c->formatRange(start, end);
    else
        insertPlaceholder(QStringLiteral("Heading"), kBold);
}

void RichTextComposerModel::insertList(const QString &prefix)
{
    EmojiTextEditingController *c = controller();
    const QString text = c->text();
    const auto [s, e] = selectionOrEnd();
    // The selection is widened to whole lines, so each line it touches gets a prefix. An empty
    // line still splits into one empty entry and becomes a list item.
    const int start = lineStartBefore(text, s);
    const int end = lineEndFrom(text, e);
    const QStringList lines = text.mid(start, end - start).split(u'\n');
    const bool numbered = prefix == QStringLiteral("1. ");
    QStringList out;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        int lead = 0;
        // Only leading whitespace goes; a prefix that is already there stays. With "1. ", the
        // lines "  milk" and "eggs" become "1. milk" and "2. eggs".
        while (lead < line.size() && isComposerWhitespace(line.at(lead)))
            ++lead;
        out << (numbered ? QString::number(i + 1) + QStringLiteral(". ") : prefix) + line.mid(lead);
    }
    const QString replacement = out.join(u'\n');
    QString next = text;
    next.replace(start, end - start, replacement);
    const int cursor = start + int(replacement.size());
    c->setValue(next, cursor, cursor);
}

void RichTextComposerModel::insertTable()
{
    RichComposerBlock *current = m_active ? m_active.data() : m_blocks.first();
    const qsizetype k = m_blocks.indexOf(current);
    EmojiTextEditingController *c = current->controller();
    const auto [s, e] = selectionOrEnd();
    // Both halves are copied before the block's text is replaced. Selected text lands in neither,
    // so the table takes its place: "hello world" with "hello " selected leaves an empty block,
    // the table and "world".
    const QString before = c->text().left(s);
    const QString after = c->text().mid(e);
    RichComposerBlock *next = createTextBlock(after);
    c->setTextWithCursorAtEnd(before);
    auto *table = new RichTableDraft(this);
    connect(table, &RichTableDraft::shapeChanged, this, &RichTextComposerModel::contentChanged);
    m_blocks.insert(k + 1, new RichComposerBlock(nullptr, table, this));
    m_blocks.insert(k + 2, next);
    renumberTables();
    // Set directly rather than through setActive, so the signals go out only once the list, the
    // numbers and the active block agree.
    m_active = next;
    emit blocksChanged();
    emit activeBlockChanged();
    emit contentChanged();
    // The split block stays at k, the table is at k + 1 and the rest of the text at k + 2, where
    // typing goes on.
    emit focusRequested(int(k + 2));
}

void RichTextComposerModel::removeTable(RichTableDraft *table)
{
    // The null test matters: text blocks have a null table, so a null argument would otherwise
    // match the first of them and remove it.
    const auto it = std::find_if(m_blocks.begin(), m_blocks.end(),
                                 [table](const RichComposerBlock *b) { return table && b->table() == table; });
    if (it == m_blocks.end())
        return;
    RichComposerBlock *block = *it;
    m_blocks.erase(it);
    renumberTables();
    emit blocksChanged();
    // The active block is the same, but its index drops by one when the table stood before it. The
    // text blocks on either side are not merged.
    emit activeBlockChanged();
    emit contentChanged();
    // Deletion waits for the event loop, since the caller or a view may still be using these
    // objects. The table is a child of the model, not of the block, so it needs its own call.
    block->deleteLater();
    table->deleteLater();
}

void RichTextComposerModel::renumberTables()
{
    int number = 0;
    for (RichComposerBlock *block : m_blocks) {
        if (block->table())
            block->setTableNumber(++number);
    }
}

void RichTextComposerModel::addMedia(const QVariantList &files)
{
    if (!m_options.allowMedia)
        return;
    bool added = false;
    for (const QVariant &file : files) {
        // Tested for each file, so a batch that passes the limit is added up to it and the rest is
        // left out.
        if (m_media.size() >= kMediaMax)
            break;
        const QUrl url = file.toUrl();
        // Accepts both file URLs and plain paths. A plain path has no file scheme, so its string
        // is used as it is.
        const QString path = url.isLocalFile() ? url.toLocalFile() : file.toString();
        if (path.isEmpty())
            continue;
        m_media << path;
        added = true;
    }
    if (added)
        emit mediaChanged();
}

void RichTextComposerModel::removeMedia(int index)
{
    if (index < 0 || index >= m_media.size())
        return;
    m_media.removeAt(index);
    emit mediaChanged();
}

double RichTextComposerModel::textBlockHeight(int blockIndex, double viewportHeight) const
{
    if (blockIndex < 0 || blockIndex >= m_blocks.size() || !m_blocks.at(blockIndex)->controller())
        return 0;
    // A lone text block fills the view. Otherwise the height follows the line feeds, not wrapped
    // lines: 1 line gives 109, raised to 120; 5 lines give 201; 8 lines give 270, cut to 260.
    if (m_blocks.size() == 1)
        return viewportHeight;
    const int lines = int(m_blocks.at(blockIndex)->controller()->text().count(u'\n')) + 1;
    return std::clamp(lines * 23.0 + 86.0, 120.0, 260.0);
}

bool RichTextComposerModel::isVideoPath(const QString &path)
{
    const QString lower = path.toLower();
    for (const char *ext : {".mp4", ".mov", ".m4v", ".webm"}) {
        if (lower.endsWith(QLatin1StringView(ext)))
            return true;
    }
    return false;
}

QJsonObject RichTextComposerModel::shiftTextEntity(const QJsonObject &entity, int base)
{
    QJsonObject out = entity;
    // An entity at offset 3 in a part that starts at 10 moves to 13. A missing offset counts as 0.
    out.insert(QStringLiteral("offset"), base + entity.value(QStringLiteral("offset")).toInt(0));
    return out;
}

RichTextComposerResult RichTextComposerModel::result() const
{
    RichTextComposerResult out;
    bool first = true;
    for (const RichComposerBlock *block : m_blocks) {
        FormattedTextPayload part;
        if (block->table())
            part.text = block->table()->toMarkdown();
        else
            part = block->controller()->toFormatted();
        // Blank parts are skipped before the separator is added, so they leave no extra blank
        // lines.
        if (isBlankText(part.text))
            continue;
        if (!first)
            out.text += QStringLiteral("\n\n");
        first = false;
        // Taken after the separator: when "Hi" comes first, the next part starts at 2 + 2 = 4, and
        // its entities shift by 4.
        const int base = int(out.text.size());
        out.text += part.text;
        for (const QJsonValue &entity : std::as_const(part.entities))
            out.entities.append(shiftTextEntity(entity.toObject(), base));
    }
    out.media = m_media;
    return out;
}

void RichTextComposerModel::submit()
{
    if (m_answered)
        return;
    // Set before the signals, so a handler that calls cancel() while finished is being delivered
    // does nothing.
    m_answered = true;
    emit finished(result());
    emit answered();
}

void RichTextComposerModel::cancel()
{
    if (m_answered)
        return;
    m_answered = true;
    emit cancelled();
    emit answered();
}
