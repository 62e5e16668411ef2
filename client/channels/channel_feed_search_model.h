#pragma once

#include "channel_post_detail_model.h"
#include "channel_post_list_model.h"

#include <QCoro/QCoroTask>
#include <chrono>

// Searching the feed's channels by text: after a quiet time, one search a channel at once;
// the hits merged newest first, at most 120, their authors filled in afterwards. Only the
// run of the text still in the field shows its hits.
class ChannelFeedSearchModel : public ChannelPostListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the channel feed")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY stateChanged)
    // What the body shows: "noChannels", "spinner", "results", "none" or "idle".
    Q_PROPERTY(QString bodyState READ bodyState NOTIFY stateChanged)
public:
    static constexpr std::chrono::milliseconds kQuietTime{350};
    static constexpr int kChannelLimit = 30;
    static constexpr int kResultLimit = 120;

    ChannelFeedSearchModel(TdClient *client, QList<ChatSummaryPtr> chats, QObject *parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString &text);
    bool searching() const { return m_searching; }
    QString bodyState() const;
    void setRequestLimit(std::chrono::milliseconds limit) { m_limit = limit; }
    // The searched channels: the chats of kind channel.
    QList<ChatSummaryPtr> searchedChannels() const;

    // Enter in the field: at once, without the quiet time.
    Q_INVOKABLE void runNow();
    Q_INVOKABLE ChannelPostDetailModel *detailFor(int row);
    // The hit's like button.
    Q_INVOKABLE void like(int row);

signals:
    void queryChanged();
    void stateChanged();

private:
    QCoro::Task<> debounce(quint64 typed, QString query);
    QCoro::Task<> run(QString query);
    QCoro::Task<QList<ChannelPostPtr>> searchChannel(ChannelAccount account, ChatSummaryPtr chat, QString query);
    QCoro::Task<> resolveAuthor(ChannelPostPtr post);
    void setSearching(bool on);

    QList<ChatSummaryPtr> m_chats;
    QString m_query;
    bool m_searching = false;
    quint64 m_typed = 0;
    std::chrono::milliseconds m_limit{15000};
};
