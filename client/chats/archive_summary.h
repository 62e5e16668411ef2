#pragma once

#include "chat_rows_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

// What the archive row shows of the archived chats: their total unread count and the
// first (newest) archived chat.
class ArchiveSummary : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The archived chats, in display order.
    Q_PROPERTY(ChatRowsModel *rows READ rows WRITE setRows NOTIFY changed)
    // Sum of the archived chats' unread counts.
    Q_PROPERTY(qint64 totalUnread READ totalUnread NOTIFY changed)
    // The first archived chat's title, preview and last-message date; empty and 0 when none.
    Q_PROPERTY(QString latestTitle READ latestTitle NOTIFY changed)
    Q_PROPERTY(QString latestText READ latestText NOTIFY changed)
    Q_PROPERTY(qint64 latestDate READ latestDate NOTIFY changed)
public:
    explicit ArchiveSummary(QObject *parent = nullptr) : QObject(parent) {}

    ChatRowsModel *rows() const { return m_rows; }
    void setRows(ChatRowsModel *rows);
    qint64 totalUnread() const;
    QString latestTitle() const;
    QString latestText() const;
    qint64 latestDate() const;

signals:
    void changed();

private:
    QPointer<ChatRowsModel> m_rows;
};
