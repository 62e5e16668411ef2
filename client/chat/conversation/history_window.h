#pragma once

#include "message_list_model.h"
#include "tdlib/chat_message.h"
#include "tdlib/message_button.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class TdClient;

// Where the pages of one message list come from, and which new messages join it.
class HistorySource {
public:
    virtual ~HistorySource() = default;
    qint64 chatId() const { return m_chatId; }
    // A page from a message (0: the newest) with TDLib's offset and limit.
    virtual QJsonObject page(qint64 fromMessageId, int offset, int limit, bool onlyLocal) const = 0;
    // A new TDLib "message" of the chat belongs to the list.
    virtual bool holds(const QJsonObject &message) const = 0;

protected:
    explicit HistorySource(qint64 chatId) : m_chatId(chatId) {}

private:
    qint64 m_chatId;
};

// A chat's whole history (getChatHistory).
class ChatHistorySource : public HistorySource {
public:
    explicit ChatHistorySource(qint64 chatId) : HistorySource(chatId) {}
    QJsonObject page(qint64 fromMessageId, int offset, int limit, bool onlyLocal) const override;
    bool holds(const QJsonObject &message) const override;
};

// The thread of one message (getMessageThreadHistory), addressed by the chat and message
// TDLib takes; its new messages are those of that chat in the thread or replying to the
// message. TDLib has no local-only form.
class ThreadHistorySource : public HistorySource {
public:
    ThreadHistorySource(qint64 chatId, qint64 threadMessageId) : HistorySource(chatId), m_threadId(threadMessageId) {}
    // The thread of a message where TDLib keeps it (getMessageThread): for a channel post,
    // its comments in the channel's discussion group, paged and followed there. Null when
    // the message has no thread or TDLib does not answer in time.
    static QCoro::Task<std::unique_ptr<ThreadHistorySource>> ofMessage(TdClient *client, qint64 chatId,
                                                                       qint64 messageId);
    qint64 threadMessageId() const { return m_threadId; }
    QJsonObject page(qint64 fromMessageId, int offset, int limit, bool onlyLocal) const override;
    bool holds(const QJsonObject &message) const override;

private:
    qint64 m_threadId;
};

// The window of one message list: the loaded records (all by ascending id, by id, the
// hidden ones), the shown rows, paging (older, around a message, the latest) and the
// message updates that change the list. start() follows the updates and serves pages;
// stop() drops whatever is in flight. Pages asked for an earlier window, an earlier start
// or another account are dropped.
class HistoryWindow : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRequestLimit{15000};
    static constexpr int kLatestPage = 40;
    // New messages are taken into the window together, at most once in two frames: every
    // take moves and draws the whole list, so a stream pays that cost half as often.
    static constexpr int kArrivalCoalesceMs = 33;

    // A chat's history, or a thread's when threadMessageId is given.
    HistoryWindow(TdClient *client, qint64 chatId, std::optional<qint64> threadMessageId = {},
                  QObject *parent = nullptr);
    HistoryWindow(TdClient *client, std::unique_ptr<HistorySource> source, QObject *parent = nullptr);
    ~HistoryWindow() override;

    const HistorySource &source() const { return *m_source; }
    // Another list, before start().
    void setSource(std::unique_ptr<HistorySource> source) { m_source = std::move(source); }
    qint64 chatId() const { return m_source->chatId(); }
    MessageListModel *rows() { return &m_rows; }
    const MessageListModel *rows() const { return &m_rows; }
    // Every loaded record, hidden ones included, oldest first.
    const QList<ChatMessagePtr> &all() const { return m_all; }
    // New messages wait for the end of their frame to go in.
    bool arrivalsPending() const { return !m_arrivals.isEmpty(); }
    ChatMessagePtr byId(qint64 messageId) const { return m_byId.value(messageId); }
    const QSet<qint64> &hiddenIds() const { return m_hiddenIds; }
    // Bumped whenever the window is dropped.
    quint64 generation() const { return m_generation; }

    bool isLoadingOlder() const { return m_isLoadingOlder; }
    bool hasMoreOlder() const { return m_hasMoreOlder; }
    bool canLoadOlder() const { return !m_isLoadingOlder && !m_all.isEmpty() && m_hasMoreOlder; }
    // The window was loaded around a message and need not reach the latest.
    bool detachedFromLatest() const { return m_detachedFromLatest; }
    qint64 latestKnownId() const { return m_latestKnownId; }
    void noteLatest(qint64 messageId) { m_latestKnownId = std::max(m_latestKnownId, messageId); }
    // The newest record's reply keyboard, unless a newer one removes it.
    const std::optional<ReplyKeyboardMarkup> &replyKeyboard() const { return m_replyKeyboard; }
    // A one-time keyboard was used; it shows again with the next message that has one.
    void dismissReplyKeyboard() { m_replyKeyboard.reset(); }

    // The list is closed for violating the service's terms: its notices never show.
    bool isRestricted() const { return m_restricted; }
    // Closes the list so: drops its notices; restrictionFound follows.
    void restrict();
    // Which records are the service's restriction notices; none when unset.
    void setNoticeFilter(std::function<bool(const ChatMessage &)> isNotice) { m_isNotice = std::move(isNotice); }
    // Which records stay hidden (blocked senders, keywords); none when unset.
    void setHiddenFilter(std::function<bool(const ChatMessage &)> isHidden) { m_isHidden = std::move(isHidden); }

    // Follows the list's updates and serves pages from now on.
    void start();
    // Drops everything in flight and stops following.
    void stop();
    bool isStarted() const { return m_subscription != 0; }
    // Bumped by start and stop; serving() holds while neither came since.
    quint64 session() const { return m_session; }
    bool serving(quint64 session) const;

    // One-shot scroll requests of the screen; 0 when none.
    qint64 consumePendingScrollToId();
    qint64 consumeRestoreTop();

    // Paging; each answers as TDLib does and never throws. True when it brought records.
    QCoro::Task<bool> fetch(qint64 fromMessageId, int limit, bool isOlder = false, bool onlyLocal = false,
                            bool restorePosition = true);
    QCoro::Task<bool> loadOlder(bool onlyLocal = false);
    // True when the message is shown afterwards.
    QCoro::Task<bool> loadAround(qint64 messageId, bool onlyLocal = false, bool scrollToTarget = true);
    QCoro::Task<bool> loadLatest();
    // The opening window: around the last read message when there is one and it loads,
    // else the latest (first from the local cache when allowed), filled up when short.
    QCoro::Task<bool> loadInitial(qint64 lastReadId, bool allowLocal);

    // The record shown at once, before any page.
    void seed(const ChatMessagePtr &message);
    // Records into the ordered window; a later record of one id wins.
    void merge(QList<ChatMessagePtr> messages);
    // Drops the window; the rows follow at the next merge, as one set of row changes.
    void clear();
    void remove(const QList<qint64> &ids);
    // Changes a record in place and signals its row when it is shown.
    void patch(const ChatMessagePtr &message, const std::function<void(ChatMessage &)> &change);
    // Shows or hides every record anew (the hidden filter changed).
    void reapplyFilter();

    // The updates the window follows.
    static const QStringList &updateTypes();
    void handle(const QJsonObject &update);
    // Takes the new messages that wait for the next frame into the window now.
    void flushArrivals();

signals:
    // The window or its paging state changed.
    void changed();
    // Records that a page brought.
    void pageLoaded(const QList<ChatMessagePtr> &messages);
    // New messages of the list arrived, oldest first; they are in the window.
    void messagesArrived(const QList<ChatMessagePtr> &messages);
    // A sent message was confirmed or failed; its record replaced the pending one.
    void sendSettled(const ChatMessagePtr &message);
    void messagesRemoved(const QSet<qint64> &ids);
    // The hidden records were worked out again.
    void filterApplied();
    // A page was refused for a restriction, or brought restriction notices.
    void restrictionFound();

private:
    bool isNotice(const ChatMessage &message) const { return m_isNotice && m_isNotice(message); }
    QList<ChatMessagePtr> withoutNotices(const QList<ChatMessagePtr> &messages);
    void refilter(const QList<ChatMessagePtr> &messages);
    void syncReplyKeyboard();
    void replaceMessage(qint64 messageId, const ChatMessagePtr &fresh);
    void replaceText(qint64 messageId, const QJsonObject &content);
    void replaceReplyMarkup(qint64 messageId, const std::optional<QJsonObject> &markup);
    QCoro::Task<> refreshFromContent(quint64 session, qint64 messageId, QJsonObject content);
    void applySendResult(std::optional<qint64> oldId, const std::optional<QJsonObject> &message);
    void applyUploadProgress(const std::optional<QJsonObject> &file);
    void clearHistory();
    void queueArrival(const ChatMessagePtr &record);

    TdClient *m_client;
    std::unique_ptr<HistorySource> m_source;
    MessageListModel m_rows;
    QList<ChatMessagePtr> m_all;
    QHash<qint64, ChatMessagePtr> m_byId;
    QSet<qint64> m_hiddenIds;
    std::function<bool(const ChatMessage &)> m_isNotice;
    std::function<bool(const ChatMessage &)> m_isHidden;
    quint64 m_generation = 0;
    // The window was dropped and the rows still show the old one.
    bool m_rowsStale = false;
    // Bumped by each jump or return to the latest; only the newest one places its window.
    quint64 m_claim = 0;
    // Bumped by start and stop.
    quint64 m_session = 0;
    int m_activeSlot = -1;
    int m_subscription = 0;
    qint64 m_latestKnownId = 0;
    bool m_isLoadingOlder = false;
    bool m_hasMoreOlder = true;
    bool m_detachedFromLatest = false;
    bool m_restricted = false;
    std::optional<qint64> m_restoreTopId;
    std::optional<qint64> m_pendingScrollToId;
    std::optional<ReplyKeyboardMarkup> m_replyKeyboard;
    // New messages waiting for the next frame, in arrival order.
    QList<ChatMessagePtr> m_arrivals;
    QTimer m_arrivalTimer;
    QElapsedTimer m_sinceArrivalFlush;
};
