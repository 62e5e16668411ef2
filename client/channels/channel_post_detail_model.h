#pragma once

#include "channel_post_list_model.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <chrono>
#include <optional>

// The comments of a post detail as rows: roots in date order, each followed by its replies.
class ChannelCommentRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the post detail")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        MessageIdRole = Qt::UserRole + 1,
        AuthorNameRole,
        AuthorPhotoIdRole,
        DateTextRole,
        TextRole,
        IsReplyRole,
        ReplyPrefixRole,
        LikeCountRole,
        // The last row of a root's group: a gap follows.
        EndsGroupRole,
    };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    const QList<ChannelPosts::CommentRow> &rows() const { return m_rows; }
    void publish(const QList<ChannelPosts::CommentRow> &rows);
    // The like column's count: "" for none, "99+" from 100.
    static QString likeCountText(qint64 count);

signals:
    void countChanged();

private:
    QList<ChannelPosts::CommentRow> m_rows;
};

// The page of one channel post: the post row, its discussion thread's comments (up to 100,
// nested under their roots), comment likes and the reply bar. Comments load again 350 ms
// after the last message change in the channel or the discussion chat.
class ChannelPostDetailModel : public ChannelPostListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ChannelCommentRows *comments READ comments CONSTANT)
    // The spinner shows while the first comments load.
    Q_PROPERTY(bool showsSpinner READ showsSpinner NOTIFY stateChanged)
    // Loaded, and no comment to show.
    Q_PROPERTY(bool showsNoComments READ showsNoComments NOTIFY stateChanged)
    Q_PROPERTY(bool showsReplyBar READ showsReplyBar NOTIFY stateChanged)
    // "Reply to X" while a comment is answered; empty otherwise.
    Q_PROPERTY(QString replyBanner READ replyBanner NOTIFY stateChanged)
    Q_PROPERTY(QString replyHint READ replyHint NOTIFY stateChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY stateChanged)
    // The post was deleted while the page shows it.
    Q_PROPERTY(bool postDeleted READ postDeleted NOTIFY stateChanged)
    Q_PROPERTY(QString myName READ myName NOTIFY stateChanged)
    Q_PROPERTY(qint64 myPhotoId READ myPhotoId NOTIFY stateChanged)
    // The post's address; empty while a post opened by its address is not loaded.
    Q_PROPERTY(QString chatId READ chatIdText NOTIFY stateChanged)
    Q_PROPERTY(QString messageId READ messageIdText NOTIFY stateChanged)
public:
    static constexpr std::chrono::milliseconds kReloadDelay{350};
    // TDLib answers at most 100 messages of a thread at a time.
    static constexpr int kCommentLimit = 100;

    explicit ChannelPostDetailModel(QObject *parent = nullptr);
    // The feed's own post: a resolved thread is written into it.
    ChannelPostDetailModel(TdClient *client, ChannelPostPtr post, QObject *parent = nullptr);
    ~ChannelPostDetailModel() override;

    ChannelCommentRows *comments() { return &m_rows; }
    bool showsSpinner() const { return m_loading && m_rows.count() == 0; }
    bool showsNoComments() const { return !showsSpinner() && m_rows.count() == 0; }
    bool showsReplyBar() const;
    QString replyBanner() const;
    QString replyHint() const;
    bool sending() const { return m_sending; }
    bool postDeleted() const { return m_postDeleted; }
    QString myName() const;
    qint64 myPhotoId() const { return m_myPhoto ? m_myPhoto->id : 0; }
    ChannelPostPtr post() const { return m_post; }
    QString chatIdText() const { return m_post ? QString::number(m_post->chat->id) : QString(); }
    QString messageIdText() const { return m_post ? QString::number(m_post->message->id) : QString(); }
    std::optional<ChannelPostThreadTarget> threadTarget() const { return m_target; }
    const QList<ChannelPostComment> &commentList() const { return m_comments; }
    void setRequestLimit(std::chrono::milliseconds limit) { m_limit = limit; }

    // Starts the page over its post; stop() ends it.
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    // The page of a post known only by its address (a link or another screen).
    Q_INVOKABLE void openMessage(qint64 chatId, qint64 messageId);
    // Answers a comment row, or the post with -1.
    Q_INVOKABLE void beginReply(int commentRow);
    Q_INVOKABLE void cancelReply();
    Q_INVOKABLE void sendReply(const QString &text);
    Q_INVOKABLE void likeComment(int commentRow);
    Q_INVOKABLE void fillCommentText(int commentRow, TelegramRichTextModel *content) const;
    Q_INVOKABLE void likePost();

signals:
    void stateChanged();
    // The reply went out: the field is cleared.
    void replySent();

private:
    void subscribe();
    void onUpdate(const QJsonObject &update);
    QCoro::Task<> open(qint64 chatId, qint64 messageId);
    QCoro::Task<std::optional<ChannelPostThreadTarget>> resolveThread();
    QCoro::Task<> loadComments();
    QCoro::Task<> reloadAfterDelay(quint64 ticket);
    QCoro::Task<ChannelRequests::Author> commentSender(ChatMessagePtr message);
    QCoro::Task<> like(ChannelPostComment comment);
    QCoro::Task<> reply(QString text);
    QCoro::Task<> loadMe();

    ChannelPostPtr m_post;
    ChannelAccount m_account;
    std::chrono::milliseconds m_limit{15000};
    bool m_started = false;
    int m_updatesId = -1;
    std::optional<ChannelPostThreadTarget> m_target;
    QList<ChannelPostComment> m_comments;
    ChannelCommentRows m_rows;
    std::optional<ChannelPostComment> m_replyTo;
    bool m_loading = true;
    bool m_sending = false;
    bool m_postDeleted = false;
    QString m_myName;
    std::optional<TdFileRef> m_myPhoto;
    quint64 m_reloadTicket = 0;
    // Only the newest load writes the comments.
    quint64 m_loads = 0;
};
