/*
 * Works out what an album row shows from the bubbles it is given. setBubbles does the work in one
 * pass: it keeps the usable bubbles, derives the file-group flag, the caption and the menu message
 * from them, then emits a single changed signal. The bubble getters resolve stored positions
 * through at(), so a position that fits no bubble gives null.
 */
#include "album_presentation.h"

#include "bubble_metrics.h"
#include "l10n/telegram_text.h"

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

AlbumPresentation::AlbumPresentation(QObject *parent) : QObject(parent) {}

QVariantList AlbumPresentation::bubbles() const
{
    QVariantList list;
    for (const auto &bubble : m_bubbles)
        list.append(QVariant::fromValue(bubble.data()));
    return list;
}

void AlbumPresentation::setBubbles(const QVariantList &bubbles)
{
    m_bubbles.clear();
    QList<const ChatMessage *> messages;
    for (const QVariant &value : bubbles) {
        auto *bubble = value.value<MessageBubbleModel *>();
        // Entries without a bubble or message are dropped from both lists together, so a position
        // in messages is also valid in m_bubbles; the caption and menu indexes rely on that.
        if (!bubble || !bubble->message())
            continue;
        m_bubbles.append(bubble);
        messages.append(bubble->message());
    }
    // all_of is true for an empty list, so emptiness is tested first to keep an empty album from
    // counting as a file group.
    m_fileGroup = !messages.isEmpty()
        && std::all_of(messages.begin(), messages.end(), [](const ChatMessage *m) { return m->isAlbumFileMedia(); });
    m_captionIndex = -1;
    m_caption.clear();
    for (int i = 0; i < messages.size(); ++i) {
        if (!isPlaceholderCaption(messages[i]->text, messages)) {
            m_captionIndex = i;
            m_caption = BubbleMetrics::trimmed(messages[i]->text);
            break;
        }
    }
    m_menuIndex = menuIndex(messages);
    emit changed();
}

MessageBubbleModel *AlbumPresentation::at(int index) const
{
    // The QPointer reads null once its bubble is destroyed, so callers must test the result even
    // for an index in range.
    return index >= 0 && index < m_bubbles.size() ? m_bubbles[index].data() : nullptr;
}

double AlbumPresentation::mediaMaxWidth(double layoutWidth) const { return chatMediaMaxWidth(layoutWidth); }

QString AlbumPresentation::songSubtitle(int index) const
{
    const MessageBubbleModel *bubble = at(index);
    if (!bubble || !bubble->message() || !bubble->message()->music)
        return {};
    const auto &music = *bubble->message()->music;
    QStringList parts;
    if (music.performer && !music.performer->isEmpty())
        parts.append(*music.performer);
    if (music.duration > 0)
        parts.append(BubbleMetrics::durationString(music.duration));
    return parts.join(QStringLiteral(" · "));
}

bool AlbumPresentation::isPlaceholderCaption(const QString &text, const QList<const ChatMessage *> &messages)
{
    const QString t = BubbleMetrics::trimmed(text);
    if (t.isEmpty())
        return true;
    if (t == telegramText(u"composerImagePreview"_s) || t == telegramText(u"chatVideoPlaceholder"_s))
        return true;
    if (t.startsWith(u'[') && t.endsWith(u']'))
        return true;
    for (const ChatMessage *m : messages) {
        if (!m->document)
            continue;
        const QString name = BubbleMetrics::trimmed(m->document->fileName);
        // With a document "a.pdf", both "a.pdf" and "[File] a.pdf" are placeholders. A blank name
        // is skipped because every text ends with an empty string.
        if (!name.isEmpty() && (t == name || (t.endsWith(name) && t.contains(u'['))))
            return true;
    }
    return false;
}

int AlbumPresentation::menuIndex(const QList<const ChatMessage *> &messages)
{
    if (messages.isEmpty())
        return -1;
    auto captioned = [&](const ChatMessage *m) { return !isPlaceholderCaption(m->text, messages); };
    auto editable = [](const ChatMessage *m) {
        return (m->canBeEdited || m->isOutgoing)
            && (m->contentType.value_or(QString()) == u"messageText" || m->supportsCaptionEdit());
    };
    // Strongest rule first, each tried on the whole album before the next. If message 0 is
    // editable without a caption and message 1 is captioned but not editable, the second rule
    // returns 1.
    const std::function<bool(const ChatMessage *)> rules[]
        = {[&](const ChatMessage *m) { return captioned(m) && editable(m); }, captioned, editable};
    for (const auto &rule : rules) {
        for (int i = 0; i < messages.size(); ++i) {
            if (rule(messages[i]))
                return i;
        }
    }
    return 0;
}
