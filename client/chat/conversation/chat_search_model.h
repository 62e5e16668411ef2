#pragma once

#include "chat_view_model.h"
#include "message_sheet_list.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <chrono>

class TdClient;

// The search bar of an open chat: the typed query, searched on the server 350 ms after the
// last change (on the app clock), the newest 50 hits, and the hit the transcript was
// taken to. Up steps to an older hit, down to a newer one; each step asks the screen to
// open the transcript at that hit (jumpRequested). An answer for an earlier query is
// dropped.
class ChatSearchModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The open chat: its id, title and client; or set chatId and title alone.
    Q_PROPERTY(ChatViewModel *chat READ chat WRITE setChat NOTIFY chatIdChanged)
    // The chat searched; set before the first query.
    Q_PROPERTY(qint64 chatId READ chatId WRITE setChatId NOTIFY chatIdChanged)
    // Name of every hit's row: the parsed hits carry no sender name.
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    // The bar is shown.
    Q_PROPERTY(bool active READ active NOTIFY changed)
    // The field's text, untrimmed.
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    // A request is under way.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The hits, newest first.
    Q_PROPERTY(MessageSheetList *hits READ hits CONSTANT)
    // Row of the hit the transcript shows; -1 when none.
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
    // "3 of 17", or "" with no current hit.
    Q_PROPERTY(QString counterText READ counterText NOTIFY changed)
    // String key of the list's empty state; "" while hits or a spinner are shown.
    Q_PROPERTY(QString emptyKey READ emptyKey NOTIFY changed)
    Q_PROPERTY(bool canGoOlder READ canGoOlder NOTIFY changed)
    Q_PROPERTY(bool canGoNewer READ canGoNewer NOTIFY changed)
public:
    static constexpr std::chrono::milliseconds kDebounce{350};
    static constexpr std::chrono::milliseconds kRequestLimit{15000};
    static constexpr int kLimit = 50;

    explicit ChatSearchModel(QObject *parent = nullptr);
    ~ChatSearchModel() override;

    // Without a chat model: the client every request goes to (nullptr: the one of the QML
    // engine that made the model).
    void setClient(TdClient *client) { m_client = client; }
    ChatViewModel *chat() const { return m_chat; }
    void setChat(ChatViewModel *chat);
    qint64 chatId() const { return m_chatId; }
    void setChatId(qint64 chatId);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    bool active() const { return m_active; }
    QString query() const { return m_query; }
    void setQuery(const QString &text);
    bool loading() const { return m_loading; }
    MessageSheetList *hits() { return &m_hits; }
    int currentIndex() const { return m_current; }
    QString counterText() const;
    QString emptyKey() const;
    bool canGoOlder() const { return m_current + 1 < m_hits.count(); }
    bool canGoNewer() const { return m_current > 0; }

    // Shows the bar; closing it forgets the query and its hits.
    Q_INVOKABLE void open();
    Q_INVOKABLE void close();
    // Up and down.
    Q_INVOKABLE void goOlder();
    Q_INVOKABLE void goNewer();
    // A tap on a listed hit.
    Q_INVOKABLE void select(int row);

signals:
    void chatIdChanged();
    void titleChanged();
    void changed();
    // Open the transcript at the message.
    void jumpRequested(qint64 messageId);

private:
    QCoro::Task<> debounce(quint64 generation, QString query);
    QCoro::Task<> run(quint64 generation, QString query);
    void setCurrent(int row);

    TdClient *client() const;

    TdClient *m_client = nullptr;
    QPointer<ChatViewModel> m_chat;
    qint64 m_chatId = 0;
    QString m_title;
    bool m_active = false;
    QString m_query;
    bool m_loading = false;
    MessageSheetList m_hits;
    int m_current = -1;
    // Bumped by every change of the query; older timers and answers are dropped.
    quint64 m_generation = 0;
};
