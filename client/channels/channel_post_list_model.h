#pragma once

#include "channel_post.h"
#include "channel_requests.h"
#include "chat/bubbles/telegram_rich_text_model.h"
#include "components/screen_prompts.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariantList>

class TdClient;

// Channel posts as rows, as the feed, its search and the post detail show them: the
// channel, the signature author, the text, the quote, the media tiles, the like line and
// the inline comments. Rows are keyed by post; a new list moves, inserts and removes rows,
// and a post that hydration filled in changes only its own row.
class ChannelPostListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A base of the channel screens' models")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The width the media tiles are laid out in, in logical pixels.
    Q_PROPERTY(double mediaWidth READ mediaWidth WRITE setMediaWidth NOTIFY mediaWidthChanged)
    // The page whose window shows toasts.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        ChatIdRole,
        MessageIdRole,
        ChannelTitleRole,
        ChannelPhotoIdRole,
        AuthorNameRole,
        AuthorPhotoIdRole,
        DateTextRole,
        TextRole,
        QuoteSenderRole,
        QuoteTextRole,
        TilesRole,
        MosaicHeightRole,
        LikeTextRole,
        CanCommentRole,
        CanReplyRole,
        CommentsRole,
        CommentCountTextRole,
        ShowMoreRole,
    };

    // client: nullptr for the client of the engine that made it.
    explicit ChannelPostListModel(TdClient *client, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_posts.size()); }
    const QList<ChannelPostPtr> &posts() const { return m_posts; }
    ChannelPostPtr postAt(int row) const { return row >= 0 && row < m_posts.size() ? m_posts.at(row) : nullptr; }
    int rowOf(const QString &key) const { return m_rowByKey.value(key, -1); }
    double mediaWidth() const { return m_mediaWidth; }
    void setMediaWidth(double width);
    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);
    // Test seam: the prompts (the page's own unless set). Not owned.
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }

    // The row's text with its entities, into a rich text view's content.
    Q_INVOKABLE void fillText(int row, TelegramRichTextModel *content) const;
    // What a tap on the tile opens: {"kind": "video"|"images", "arguments": [...]} for the
    // video player or the image viewer; an empty map for nothing.
    Q_INVOKABLE QVariantMap mediaTarget(int row, int tile) const;

    // Laid-out tiles of a post for a width: at most 9, the last with the count of the rest.
    struct Tile {
        QRectF cell;
        ChatMessagePtr message;
        int extra = 0;
    };
    static QList<Tile> tiles(const ChannelPost &post, double width);

signals:
    void countChanged();
    void mediaWidthChanged();
    void pageChanged();

protected:
    // Shows the list: rows keep their place by key, moved, inserted or removed as needed.
    void publish(const QList<ChannelPostPtr> &posts);
    // Another source (another account): every row goes at once.
    void clearRows();
    // The post's row shows what hydration filled in.
    void postChanged(const ChannelPost *post);
    TdClient *client() const;
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }
    void toast(const QString &keyOrText) { prompts().toast(keyOrText); }
    // A thumbs-up on the post, then the liked toast, or the failure's toast.
    QCoro::Task<> react(ChannelAccount account, ChannelPostPtr post);

private:
    void reindex();

    QPointer<TdClient> m_client;
    PagePrompts m_pagePrompts;
    ScreenPrompts *m_prompts = nullptr;
    QList<ChannelPostPtr> m_posts;
    QHash<QString, int> m_rowByKey;
    double m_mediaWidth = 480;
};
