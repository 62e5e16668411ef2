/*
 * Supplies the shared base of the contacts screens with a client, a page for its toasts and file
 * addresses.
 */
#include "contacts_screen_model.h"

#include "components/client_context.h"
#include "tdlib/td_client.h"

ContactsScreenModel::ContactsScreenModel(TdClient *client, QObject *parent) : QObject(parent), m_client(client) {}

// A given client that has been destroyed reads as null, so the engine's is used.
TdClient *ContactsScreenModel::client() const { return m_client ? m_client.data() : ClientContext::of(this); }

void ContactsScreenModel::setPage(QQuickItem *page)
{
    if (m_pagePrompts.page() == page)
        return;
    m_pagePrompts.setPage(page);
    emit pageChanged();
}

QUrl ContactsScreenModel::fileUrl(const QString &path) { return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path); }
