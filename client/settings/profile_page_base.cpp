/*
 * Gives the settings pages their TDLib access and tells bindings when their page changes.
 */
#include "profile_page_base.h"

#include "components/client_context.h"
#include "tdlib/td_client.h"

ProfilePageBase::ProfilePageBase(QObject *parent) : QObject(parent) {}

void ProfilePageBase::setPage(QQuickItem *page)
{
    // Setting the same page again emits nothing.
    if (page == m_pagePrompts.page())
        return;
    m_pagePrompts.setPage(page);
    emit pageChanged();
}

TdClient &ProfilePageBase::client() const
{
    // A client given by setClient wins over the one ClientContext finds for this object.
    TdClient *own = m_client;
    return TdClient::given(own ? own : ClientContext::of(this));
}

QCoro::Task<QJsonObject> ProfilePageBase::ask(QJsonObject request)
{
    TdClient &td = client();
    const std::chrono::milliseconds limit = m_limit;
    co_return co_await td.queryToWithin(std::move(request), td.activeClientId(), limit);
}
