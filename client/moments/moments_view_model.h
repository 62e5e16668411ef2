#pragma once

#include "components/keyed_list_model.h"
#include "tdlib/td_file_ref.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>

class TdClient;

// One chat with active stories.
struct StoryGroup {
    qint64 chatId = 0;
    // Never empty: the chat's title, the earlier one, or the unknown-chat text.
    QString title;
    std::optional<TdFileRef> photo;
    // In the update's order; never empty.
    QList<qint64> storyIds;
    // Some story is newer than the last one read.
    bool hasUnread = false;
    qint64 order = 0;
    // The newest story's date, Unix seconds; 0 when none was given.
    qint64 latestDate = 0;
};

// The chats with active stories, one row a chat, greatest order first: loaded by asking TDLib
// to load the main story list, then kept from updateChatActiveStories. Each view makes its
// own model; what the account's client already sent (TDLib sends a chat's stories once) is
// kept by the client and seeds the next one.
class MomentsViewModel : public KeyedListModel<StoryGroup, qint64> {
    Q_OBJECT
    QML_ELEMENT
    // True from start until the first load attempt ends or the first update is applied.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        ChatIdRole = Qt::UserRole + 1,
        TitleRole,
        PhotoFileIdRole,
        MiniThumbnailRole,
        StoryIdsRole,
        HasUnreadRole,
        CountTextRole,
        DateTextRole
    };
    Q_ENUM(Role)
    static constexpr int kMaxLoads = 15;
    static constexpr std::chrono::milliseconds kLoadLimit{10000};

    // What an update says of one chat: no story ids means the chat has none left.
    struct Update {
        qint64 chatId = 0;
        qint64 order = 0;
        QList<qint64> storyIds;
        bool hasUnread = false;
        qint64 latestDate = 0;
    };
    // nullopt when the update has no active_stories object.
    static std::optional<Update> readUpdate(const QJsonObject &update);

    // Made by QML: the engine's client.
    explicit MomentsViewModel(QObject *parent = nullptr);
    explicit MomentsViewModel(TdClient *client, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    // Runs once: subscribes to the updates and starts the load loop.
    Q_INVOKABLE void start();
    // The story ids of a chat's row as they are now.
    Q_INVOKABLE QVariantList storyIdsOf(qint64 chatId) const;

signals:
    void loadingChanged();
    void countChanged();

private:
    const QList<Field> &fields() const override;
    qint64 keyOf(const StoryGroup &group) const override { return group.chatId; }
    TdClient &client() const;
    QCoro::Task<> loadAll();
    void handle(const QJsonObject &update);
    QCoro::Task<> apply(Update update, quint64 sequence);
    void publish();
    void endLoading();

    class AccountStories;
    static AccountStories &accountStories(TdClient &client);

    TdClient *m_client = nullptr;
    bool m_started = false;
    bool m_loading = false;
    QHash<qint64, StoryGroup> m_groups;
    // The last update taken for each chat; an answer for an older one is dropped.
    QHash<qint64, quint64> m_sequence;
    quint64 m_nextSequence = 0;
};
