#pragma once

#include "tdlib/chat_message.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <chrono>

class TdClient;

// The search of a forum's messages, all topics at once: 300 ms after the last change of the
// field the forum is searched; only the answer for the text still in the field is shown.
class TopicSearchModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 chatId READ chatId WRITE setChatId NOTIFY chatIdChanged)
    // The field's text as typed.
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // {messageId, author, text, hasImage, imageFileId, imageThumbnailId, imageMiniThumb,
    // dateLabel, counts, avatarFileId} of each result, in answer order.
    Q_PROPERTY(QVariantList results READ results NOTIFY resultsChanged)
public:
    static constexpr std::chrono::milliseconds kQuietTime{300};
    static constexpr int kLimit = 50;

    explicit TopicSearchModel(QObject *parent = nullptr);
    // client: nullptr for the client of the engine that made it.
    explicit TopicSearchModel(TdClient *client, QObject *parent = nullptr);

    qint64 chatId() const { return m_chatId; }
    void setChatId(qint64 chatId);
    QString query() const { return m_query; }
    void setQuery(const QString &text);
    bool loading() const { return m_loading; }
    QVariantList results() const;
    const QList<ChatMessagePtr> &resultMessages() const { return m_results; }

    // "3 likes · 2 comments": every reaction counts.
    static QString countsLine(const ChatMessage &message);

signals:
    void chatIdChanged();
    void queryChanged();
    void loadingChanged();
    void resultsChanged();

private:
    QCoro::Task<> debounce(quint64 typed, QString query);
    QCoro::Task<> run(QString query);
    TdClient *client() const;
    void setLoading(bool on);

    QPointer<TdClient> m_client;
    qint64 m_chatId = 0;
    QString m_query;
    bool m_loading = false;
    quint64 m_typed = 0;
    QList<ChatMessagePtr> m_results;
};
