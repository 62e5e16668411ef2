#include "chat_search_model.h"

#include "chat_request.h"
#include "chat_view_model.h"
#include "components/client_context.h"
#include "components/date_text.h"
#include "l10n/app_strings.h"
#include "platform/clock.h"
#include "tdlib/account_session.h"
#include "tdlib/td_client.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

Q_DECLARE_LOGGING_CATEGORY(lcConversation)

ChatSearchModel::ChatSearchModel(QObject *parent) : QObject(parent) {}

ChatSearchModel::~ChatSearchModel() = default;

void ChatSearchModel::setChat(ChatViewModel *chat)
{
    if (chat == m_chat)
        return;
    m_chat = chat;
    if (chat) {
        setTitle(chat->title());
        setChatId(chat->chatId());
    }
    emit chatIdChanged();
}

TdClient *ChatSearchModel::client() const
{
    if (m_chat)
        return m_chat->tdClient();
    return m_client ? m_client : ClientContext::of(this);
}

void ChatSearchModel::setChatId(qint64 chatId)
{
    if (chatId == m_chatId)
        return;
    m_chatId = chatId;
    close();
    emit chatIdChanged();
}

void ChatSearchModel::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged();
}

void ChatSearchModel::open()
{
    if (m_active)
        return;
    m_active = true;
    emit changed();
}

void ChatSearchModel::close()
{
    const bool wasShown = m_active || !m_query.isEmpty() || m_hits.count() > 0;
    m_active = false;
    ++m_generation;
    m_query.clear();
    m_loading = false;
    m_current = -1;
    m_hits.clear();
    if (wasShown)
        emit changed();
}

void ChatSearchModel::setQuery(const QString &text)
{
    if (text == m_query)
        return;
    m_query = text;
    const quint64 generation = ++m_generation;
    if (text.trimmed().isEmpty()) {
        // Nothing is asked for, so no answer would end a running search.
        m_loading = false;
        m_current = -1;
        m_hits.clear();
    } else {
        detachTask(debounce(generation, text));
    }
    emit changed();
}

QCoro::Task<> ChatSearchModel::debounce(quint64 generation, QString query)
{
    QPointer<ChatSearchModel> self(this);
    co_await Clock::shared().sleep(kDebounce);
    if (!self || generation != m_generation)
        co_return;
    co_await run(generation, query);
}

QCoro::Task<> ChatSearchModel::run(quint64 generation, QString query)
{
    QPointer<ChatSearchModel> self(this);
    m_loading = true;
    emit changed();
    const QJsonObject request = chatSearchRequest(m_chatId, query, kLimit, u"searchMessagesFilterEmpty"_s);
    const ChatAnswer answer = co_await askChat(client(), request, kRequestLimit);
    if (!self || generation != m_generation) {
        qCDebug(lcConversation) << "dropped a search answer for an earlier query";
        co_return;
    }
    m_loading = false;
    if (!answer) {
        // The previous hits stay.
        emit changed();
        co_return;
    }
    if (m_chat && m_title != m_chat->title())
        setTitle(m_chat->title());
    QList<MessageSheetRow> rows;
    const QDateTime now = QDateTime::currentDateTime();
    TdClient *td = client();
    for (const ChatMessagePtr &m : sheetMessages(*answer.value)) {
        MessageSheetRow row{m, m_title, 0, SheetTexts::oneLine(m->text), DateText::listLabelAt(m->date, now), false};
        // Each hit is named by its sender as the stores know them (own messages included);
        // the chat's title stands in for a sender they do not know.
        if (m->senderId && td) {
            if (const auto sender = knownSheetSender(AccountSession::of(*td), *m->senderId, m_title)) {
                row.name = sender->name;
                row.photoFileId = sender->photoFileId;
            }
        }
        rows.append(row);
    }
    m_current = -1;
    m_hits.setRows(rows);
    if (!rows.isEmpty())
        setCurrent(0);
    emit changed();
}

QString ChatSearchModel::counterText() const
{
    if (m_current < 0)
        return {};
    return AppStrings::t(
        u"chatSearchHitCounter"_s,
        {{u"value1"_s, QString::number(m_current + 1)}, {u"value2"_s, QString::number(m_hits.count())}});
}

QString ChatSearchModel::emptyKey() const
{
    if (m_loading && m_hits.count() == 0)
        return {};
    if (m_query.trimmed().isEmpty())
        return u"chatSearchMessagePlaceholder"_s;
    if (m_hits.count() == 0)
        return u"chatSearchNoMessagesFound"_s;
    return {};
}

void ChatSearchModel::goOlder()
{
    if (canGoOlder())
        setCurrent(m_current + 1);
}

void ChatSearchModel::goNewer()
{
    if (canGoNewer())
        setCurrent(m_current - 1);
}

void ChatSearchModel::select(int row)
{
    if (row >= 0 && row < m_hits.count())
        setCurrent(row);
}

void ChatSearchModel::setCurrent(int row)
{
    m_current = row;
    emit changed();
    emit jumpRequested(m_hits.messageIdAt(row));
}
