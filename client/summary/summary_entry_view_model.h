#pragma once

#include "tdlib/td_client.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// Whether the user may set up a chat's daily summary: the chat's creator or an
// administrator. A failure or no answer in time counts as no.
class SummaryEntryViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 chatId READ chatId WRITE setChatId NOTIFY chatIdChanged)
public:
    static constexpr std::chrono::milliseconds kLimit{8000};

    explicit SummaryEntryViewModel(QObject *parent = nullptr);

    qint64 chatId() const { return m_chatId; }
    void setChatId(qint64 id);

    // Asks TDLib; checked() gives the answer.
    Q_INVOKABLE void check();

    // The same for a client's account, with a time limit on each request.
    static QCoro::Task<bool> isAdminOrCreator(TdClient &client, int clientId, qint64 chatId,
                                              std::chrono::milliseconds limit);

    // Test seam: the client (the engine's unless set).
    void setClient(TdClient *client) { m_client = client; }

signals:
    void chatIdChanged();
    void checked(bool canConfigureDaily);

private:
    QCoro::Task<> run();

    qint64 m_chatId = 0;
    QPointer<TdClient> m_client;
};
