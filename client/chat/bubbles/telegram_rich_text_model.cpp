/*
 * Keeps a text with its entities and derives from it what a QML view draws. The setters lead to
 * rebuild(), which cuts the text into segments and computes the spans and the view items from
 * them; segmentHtml() then renders the stored spans, so new colours or sizes need no rebuild. Taps
 * come back through activate(), which decodes the address and emits the matching signal or copies
 * to the clipboard.
 */
#include "telegram_rich_text_model.h"

#include <QClipboard>
#include <QGuiApplication>

TelegramRichTextModel::TelegramRichTextModel(QObject *parent)
    : QObject(parent),
      m_hosts(BubbleLinkHosts::fromPreferences())
{}

void TelegramRichTextModel::setText(const QString &text)
{
    // The same text still goes through when entities are set, because setting plain text has to
    // remove them.
    if (text == m_text && m_entities.isEmpty())
        return;
    setContent(text, {});
}

void TelegramRichTextModel::setContent(const QString &text, const QList<MessageTextEntity> &entities)
{
    m_text = text;
    m_entities = entities;
    rebuild();
}

void TelegramRichTextModel::setQuoteBoxes(bool on)
{
    if (on == m_quoteBoxes)
        return;
    m_quoteBoxes = on;
    rebuild();
}

void TelegramRichTextModel::rebuild()
{
    m_segments = TelegramRichText::segments(m_text, m_entities, m_quoteBoxes);
    m_spans.clear();
    m_items.clear();
    for (int i = 0; i < m_segments.size(); ++i) {
        const auto &segment = m_segments[i];
        // m_spans, m_items and m_segments share their indexes; item.index is what the view passes
        // to segmentHtml().
        m_spans.append(TelegramRichText::spans(segment.text, segment.entities, m_hosts));
        RichTextSegmentItem item;
        item.kind = segment.quote ? QStringLiteral("quote") : QStringLiteral("text");
        item.index = i;
        item.gapAbove = segment.gapAbove;
        item.gapBelow = segment.gapBelow;
        m_items.append(QVariant::fromValue(item));
    }
    // Emitted last, so a view that reads back at once finds the three lists in step.
    emit contentChanged();
}

QString TelegramRichTextModel::segmentHtml(int index, const QColor &text, const QColor &link,
                                           const QColor &codeBackground, double fontSize) const
{
    if (index < 0 || index >= m_spans.size())
        return {};
    return BubbleText::spansHtml(m_spans[index], TelegramRichText::htmlColors(text, link, codeBackground, fontSize));
}

void TelegramRichTextModel::activate(const QString &href)
{
    const BubbleTapTarget target = BubbleText::decodeTap(href);
    switch (target.kind) {
    case BubbleTapTarget::OpenLink:
        if (!target.value.isEmpty())
            emit openLinkRequested(target.value, target.label);
        return;
    case BubbleTapTarget::OpenProfile:
        emit profileRequested(target.userId, target.value);
        return;
    case BubbleTapTarget::CopyText:
        if (target.value.isEmpty())
            return;
        if (auto *clipboard = QGuiApplication::clipboard())
            clipboard->setText(target.value);
        emit textCopied(target.value);
        return;
    case BubbleTapTarget::SendCommand:
        emit commandRequested(target.value);
        return;
    case BubbleTapTarget::None:
    case BubbleTapTarget::RevealSpoiler:
        return;
    }
}
