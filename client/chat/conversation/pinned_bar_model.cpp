/*
 * Feeds the bar that shows a chat's pinned message. The getters read the chat view model on each
 * call, so nothing is cached beyond the chat pointer and the state m_diff compares against. Moving
 * between pinned messages goes through the chat, and the scrolling is left to whoever handles
 * scrollToMessageRequested.
 */
#include "pinned_bar_model.h"

#include "chat_view_model.h"
#include "l10n/telegram_text.h"

using namespace Qt::StringLiterals;

PinnedBarModel::PinnedBarModel(QObject *parent) : QObject(parent) {}

void PinnedBarModel::setChat(ChatViewModel *chat)
{
    if (chat == m_chat)
        return;
    // Without this the previous chat would go on triggering changed here.
    if (m_chat)
        disconnect(m_chat, nullptr, this, nullptr);
    m_chat = chat;
    if (m_chat)
        connect(m_chat, &ChatViewModel::changed, this, [this] {
            // The chat's signal covers more than the pinned bar, so it is passed on only when the
            // comparison finds a difference.
            if (m_diff.moved(*this))
                emit changed();
        });
    emit chatChanged();
    emit changed();
    // What was just told is what the next change is measured against.
    m_diff.moved(*this);
}

bool PinnedBarModel::visible() const { return m_chat && m_chat->pinnedMessage() && !m_chat->pinnedDismissed(); }

qint64 PinnedBarModel::messageId() const { return m_chat ? m_chat->pinnedMessageId() : 0; }

QString PinnedBarModel::barText(const QString &messageText)
{
    QString line = messageText;
    line.replace(u"\r\n"_s, u" "_s);
    line.replace(QChar(u'\n'), QChar(u' '));
    line.replace(QChar(u'\r'), QChar(u' '));
    line.replace(QChar(0x2028), QChar(u' '));
    line.replace(QChar(0x2029), QChar(u' '));
    if (line.trimmed().isEmpty())
        return telegramText(u"chatSearchMessageResultLabel"_s);
    return line;
}

QString PinnedBarModel::text() const
{
    return m_chat && m_chat->pinnedMessage() ? barText(m_chat->pinnedText()) : QString();
}

bool PinnedBarModel::showArrows() const { return m_chat && m_chat->pinnedCount() >= 2; }

// showArrows is tested first and is false without a chat, which guards the pointer access after
// it.
bool PinnedBarModel::canGoPrevious() const { return showArrows() && m_chat->pinnedIndex() > 0; }

bool PinnedBarModel::canGoNext() const { return showArrows() && m_chat->hasNextPinnedMessage(); }

// With ids 100 to 200 visible, a pinned 150 does nothing and 250 scrolls. A bound of 0 skips this
// test, so it scrolls.
void PinnedBarModel::open(qint64 firstVisibleId, qint64 lastVisibleId)
{
    const qint64 id = messageId();
    if (id == 0)
        return;
    if (firstVisibleId > 0 && lastVisibleId > 0 && id >= firstVisibleId && id <= lastVisibleId)
        return;
    emit scrollToMessageRequested(id);
}

void PinnedBarModel::goNext()
{
    if (!canGoNext())
        return;
    if (const ChatMessagePtr m = m_chat->nextPinnedMessage())
        emit scrollToMessageRequested(m->id);
}

void PinnedBarModel::goPrevious()
{
    if (!canGoPrevious())
        return;
    if (const ChatMessagePtr m = m_chat->previousPinnedMessage())
        emit scrollToMessageRequested(m->id);
}

void PinnedBarModel::dismiss()
{
    if (m_chat)
        m_chat->dismissPinned();
}
