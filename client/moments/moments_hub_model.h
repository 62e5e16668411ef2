#pragma once

#include "tdlib/chat_summary.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

class ChatListViewModel;
class DecoyState;
class TdClient;

// The Moments hub's live hint on its feed row: how many channel posts are unread, and the
// first two unread channels, over a chat list of its own (main list, then the archive).
// Opened with the decoy PIN it has no channels.
class MomentsHubModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Empty while no channel has unread posts.
    Q_PROPERTY(QString hintText READ hintText NOTIFY hintChanged)
    Q_PROPERTY(int newPostCount READ newPostCount NOTIFY hintChanged)
    // [{name, fileId, miniThumbnail}] of the first two unread channels.
    Q_PROPERTY(QVariantList hintAvatars READ hintAvatars NOTIFY hintChanged)
    // Every channel of the lists (a QList<ChatSummaryPtr>), for the feed that the hub opens.
    Q_PROPERTY(QVariant channels READ channelsValue NOTIFY channelsChanged)

public:
    struct Hint {
        int newPostCount = 0;
        QList<ChatSummaryPtr> unreadChannels;
    };
    // Channels of the main list followed by the archive, once each (first place, last
    // record); those with unread posts or marked unread, and their post count (a channel
    // marked unread with none counts one).
    static QList<ChatSummaryPtr> allChannels(const QList<ChatSummaryPtr> &main, const QList<ChatSummaryPtr> &archive);
    static Hint hintOf(const QList<ChatSummaryPtr> &channels);

    // Made by QML: the engine's client.
    explicit MomentsHubModel(QObject *parent = nullptr);
    explicit MomentsHubModel(TdClient *client, QObject *parent = nullptr);
    ~MomentsHubModel() override;

    QString hintText() const;
    int newPostCount() const { return m_hint.newPostCount; }
    QVariantList hintAvatars() const;
    QVariant channelsValue() const { return QVariant::fromValue(m_channels); }
    const QList<ChatSummaryPtr> &channels() const { return m_channels; }

    // The decoy state it follows (nullptr: none); the installed one at creation.
    void setDecoyState(DecoyState *state);

    // Starts the chat list, once.
    Q_INVOKABLE void start();

signals:
    void hintChanged();
    void channelsChanged();

private:
    void refresh();

    TdClient *m_client = nullptr;
    QPointer<DecoyState> m_decoy;
    QMetaObject::Connection m_decoyConnection;
    std::unique_ptr<ChatListViewModel> m_chats;
    Hint m_hint;
    QList<ChatSummaryPtr> m_channels;
    QVariantList m_avatars;
};
