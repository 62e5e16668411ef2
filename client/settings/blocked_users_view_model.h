#pragma once

#include "blocked_users_model.h"
#include "profile_page_base.h"

#include <QSet>
#include <QtQml/qqmlregistration.h>

// The users the account has blocked, read a page of 100 at a time as the list is scrolled,
// and unblocked with one tap. Blocked chats are left out. A failed read says so.
class BlockedUsersViewModel : public ProfilePageBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(BlockedUsersModel *users READ users CONSTANT)
    // The first page is being read.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // A further page is being read.
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    // The last read failed; retry() reads that page again.
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
    // Nothing is listed and nothing is left to read.
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
public:
    explicit BlockedUsersViewModel(QObject *parent = nullptr);

    // Senders asked for a page; 100 unless changed.
    void setPageSize(int size) { m_pageSize = std::max(1, size); }

    BlockedUsersModel *users() { return &m_users; }
    bool loading() const { return m_reading && m_offset == 0; }
    bool loadingMore() const { return m_reading && m_offset > 0; }
    bool loadFailed() const { return m_failed; }
    bool empty() const { return !m_reading && !m_failed && !m_more && m_users.rowCount() == 0; }

    // The first page.
    Q_INVOKABLE void load();
    // The next page, when there is one and nothing is being read.
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void retry() { loadMore(); }
    // User id as decimal text.
    Q_INVOKABLE void unblock(const QString &userId);

signals:
    void changed();

private:
    QCoro::Task<> readPage();
    QCoro::Task<> doUnblock(qint64 userId);

    BlockedUsersModel m_users;
    int m_pageSize = 100;
    // Senders of the list already read, less those unblocked since.
    int m_offset = 0;
    bool m_reading = false;
    bool m_failed = false;
    bool m_more = true;
    // Unblocks on their way, by user id.
    QSet<qint64> m_unblocking;
};
