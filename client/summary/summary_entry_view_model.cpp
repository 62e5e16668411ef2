/*
 * Asks TDLib in two steps whether the current user is a chat's creator or administrator, and
 * reports the answer by signal. check() starts run() without waiting for it, so checked() usually
 * arrives later. With no client or a chat id of 0 it arrives with false before check() returns.
 */
#include "summary_entry_view_model.h"

#include "components/client_context.h"

#include <QJsonObject>

SummaryEntryViewModel::SummaryEntryViewModel(QObject *parent) : QObject(parent) {}

void SummaryEntryViewModel::setChatId(qint64 id)
{
    if (id == m_chatId)
        return;
    m_chatId = id;
    emit chatIdChanged();
}

void SummaryEntryViewModel::check() { run(); }

QCoro::Task<> SummaryEntryViewModel::run()
{
    // The object may be destroyed during the wait. The guarded pointer then turns null and no
    // signal is emitted; members are read only before the wait.
    QPointer<SummaryEntryViewModel> self(this);
    TdClient *client = m_client ? m_client.data() : ClientContext::of(this);
    bool can = false;
    if (client && m_chatId != 0)
        can = co_await isAdminOrCreator(*client, client->activeClientId(), m_chatId, kLimit);
    if (self)
        emit checked(can);
}

QCoro::Task<bool> SummaryEntryViewModel::isAdminOrCreator(TdClient &client, int clientId, qint64 chatId,
                                                          std::chrono::milliseconds limit)
{
    try {
        const QJsonObject getMe{{"@type", QStringLiteral("getMe")}};
        // The limit applies to each request separately: with 8000 ms, both together may take about
        // 16 seconds.
        const QJsonObject me = co_await client.queryToWithin(getMe, clientId, limit);
        const qint64 userId = me.value("id").toInteger();
        if (userId == 0)
            co_return false;
        const QJsonObject getMember{
            {"@type", QStringLiteral("getChatMember")},
            {"chat_id", chatId},
            {"member_id", QJsonObject{{"@type", QStringLiteral("messageSenderUser")}, {"user_id", userId}}}};
        const QJsonObject member = co_await client.queryToWithin(getMember, clientId, limit);
        const QString status = member.value("status").toObject().value("@type").toString();
        const bool qualifies = status == QLatin1String("chatMemberStatusCreator")
            || status == QLatin1String("chatMemberStatusAdministrator");
        co_return qualifies;
    } catch (const std::exception &) {
        co_return false;
    }
}
