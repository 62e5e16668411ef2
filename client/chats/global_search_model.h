#pragma once

#include "tdlib/chat_message.h"
#include "tdlib/chat_summary.h"
#include "tdlib/td_client.h"
#include "tdlib/td_file_ref.h"

#include <QAbstractListModel>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <array>
#include <optional>

// One result of the global search: a chat, a contact user or a found message.
struct SearchHit {
    enum class Kind { chat, user, message };
    Kind kind = Kind::chat;
    ChatSummaryPtr chatSummary;
    ChatMessagePtr chatMessage;
    QString title;
    QString subtitle;
    QString dateLabel;
    qint64 date = 0;
    QString sourceTitle;
    std::optional<TdFileRef> avatar;
    std::optional<TdFileRef> thumbnail;
    std::optional<qint64> userId;
    std::optional<qint64> chatId;
    // "document", "music", "mic", "link", "video", "photo" or "chat".
    QString icon;
    QColor tint;
};

// The results of one tab for the view.
class SearchHitListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Search results come from the search model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        KindRole = Qt::UserRole + 1, // "chat", "user" or "message"
        TitleRole,
        SubtitleRole,
        DateLabelRole,
        AvatarFileIdRole,
        ThumbnailFileIdRole,
        IconRole,
        TintRole,
        IsVideoRole,
        ChatIdRole,
        // A chat hit's row values under the chat row's role names.
        ChatRowRole,
    };
    Q_ENUM(Role)

    explicit SearchHitListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_hits.size()); }
    const QList<SearchHit> &hits() const { return m_hits; }
    void setHits(const QList<SearchHit> &hits);

signals:
    void countChanged();

private:
    QList<SearchHit> m_hits;
};

// The global search: one search per keystroke on the selected tab, the results of each
// tab, and answers of older searches dropped.
class GlobalSearchModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The selected tab's results.
    Q_PROPERTY(SearchHitListModel *results READ results CONSTANT)
    // The selected tab.
    Q_PROPERTY(int tab READ tab NOTIFY changed)
    // The selected tab has a search in flight.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The trimmed query of the latest search.
    Q_PROPERTY(QString query READ query NOTIFY changed)
    // What the results area shows: "placeholder", "loading", "results" or "empty".
    Q_PROPERTY(QString resultsState READ resultsState NOTIFY changed)
    // The tab labels, in tab order.
    Q_PROPERTY(QStringList tabLabels READ tabLabels CONSTANT)
    // The client searched; none searches with the client of the engine that made it.
    Q_PROPERTY(TdClient *client READ client WRITE setClient NOTIFY clientChanged)
public:
    enum Tab { Chats, Posts, Media, Links, Files, Music, Voice, TabCount };
    Q_ENUM(Tab)

    explicit GlobalSearchModel(QObject *parent = nullptr);
    // client: nullptr for the client of the engine that made it.
    explicit GlobalSearchModel(TdClient *client, QObject *parent = nullptr);

    TdClient *client() const;
    void setClient(TdClient *client);
    SearchHitListModel *results() { return &m_shown; }
    int tab() const { return m_tab; }
    bool loading() const { return m_loading.contains(m_tab); }
    QString query() const { return m_query; }
    QStringList tabLabels() const;

    // Starts a search of the tab (which becomes the selected one).
    Q_INVOKABLE void search(const QString &query, int tab);
    QList<SearchHit> resultsFor(Tab tab) const { return m_results.at(tab); }
    bool isLoading(Tab tab) const { return m_loading.contains(tab); }
    // Opens a result: emits chatOpened or messageOpened (a contact gets its private chat first).
    Q_INVOKABLE void open(int row);

    // The keyboard highlight moved by delta among count rows (-1 = none): from none, down
    // starts at the first row and up at the last; else clamped to the rows.
    Q_INVOKABLE static int movedHighlight(int current, int delta, int count);
    // A highlight kept over new results: clamped into them, none when there are none.
    Q_INVOKABLE static int clampedHighlight(int current, int count);
    QString resultsState() const;

    static QString tabLabel(Tab tab);
    static QString messageFilter(Tab tab);
    // The public username a query names, or none.
    static std::optional<QString> usernameOf(const QString &query);
    static QString fileSize(qint64 bytes);
    // Saved Messages shows under its own name, not the user's.
    static SearchHit chatHit(const ChatSummaryPtr &chat);
    static bool isSavedMessagesChat(const QJsonObject &chat, std::optional<qint64> meUserId);
    static SearchHit userHit(qint64 userId, const QJsonObject &user);
    static SearchHit messageHit(const ChatMessagePtr &message, qint64 chatId, const QString &sourceTitle,
                                const std::optional<TdFileRef> &sourcePhoto);

signals:
    void changed();
    void clientChanged();
    void chatOpened(qint64 chatId, const QString &title);
    void messageOpened(qint64 chatId, qint64 messageId, const QString &title);

private:
    QCoro::Task<> runChats(QString query, quint64 generation);
    QCoro::Task<std::optional<qint64>> meUserId();
    QCoro::Task<> runMessages(QString query, Tab tab, quint64 generation);
    QCoro::Task<QJsonArray> searchInList(QString list, QString filter, QString query);
    QCoro::Task<> openUser(qint64 userId);
    void finish(Tab tab, quint64 generation, const QString &query, const QList<SearchHit> &hits);
    void showSelected();

    QPointer<TdClient> m_client;
    // The signed-in user, to tell the Saved Messages chat; asked once per client.
    std::optional<qint64> m_meUserId;
    std::array<QList<SearchHit>, TabCount> m_results;
    QSet<int> m_loading;
    QString m_query;
    quint64 m_generation = 0;
    Tab m_tab = Chats;
    SearchHitListModel m_shown;
};
