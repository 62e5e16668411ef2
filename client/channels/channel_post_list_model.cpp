/*
 * Turns a list of channel posts into rows a QML view can read, and keeps those rows in step when a
 * newer list arrives. The rows, the key-to-row index and the media width are the shared state:
 * publish() and clearRows() change the first two together, while data(), fillText() and
 * mediaTarget() only read. Tiles are computed on demand from a post and the current width, so a
 * width change needs just a signal for the roles built on them. A post object edited in place is
 * announced through postChanged(), because publish() notices a different object and not different
 * contents.
 */
#include "channel_post_list_model.h"

#include "chat/bubbles/media_album_layout.h"
#include "chat/bubbles/telegram_rich_text_model.h"
#include "components/client_context.h"
#include "components/date_text.h"
#include "l10n/app_strings.h"
#include "tdlib/td_error.h"

#include <QDateTime>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

constexpr int kShownTiles = 9;

// Gives 0 when there is no photo, so the view always receives a number for the id.
QVariant photoId(const std::optional<TdFileRef> &photo) { return photo ? photo->id : qint64(0); }

QString miniThumbnail(const std::optional<TdFileRef> &image)
{
    return image && image->miniThumb ? QString::fromLatin1(image->miniThumb->toBase64()) : QString();
}

} // namespace

ChannelPostListModel::ChannelPostListModel(TdClient *client, QObject *parent)
    : QAbstractListModel(parent),
      m_client(client)
{}

// The client handed to the constructor wins; without one, or once it has been destroyed, the
// lookup goes through ClientContext each time.
TdClient *ChannelPostListModel::client() const { return m_client ? m_client.data() : ClientContext::of(this); }

// The account and the post are taken by value, so both stay alive in the coroutine while the
// request is under way, even if the row is removed meanwhile.
QCoro::Task<> ChannelPostListModel::react(ChannelAccount account, ChannelPostPtr post)
{
    // The model may be destroyed before the answer arrives. This pointer then turns null, and each
    // toast checks it first, since toast() touches members.
    QPointer<ChannelPostListModel> self(this);
    try {
        auto add = ChannelRequests::ask(
            account,
            QJsonObject{{u"@type"_s, u"addMessageReaction"_s},
                        {u"chat_id"_s, post->chat->id},
                        {u"message_id"_s, post->message->id},
                        {u"reaction_type"_s, QJsonObject{{u"@type"_s, u"reactionTypeEmoji"_s}, {u"emoji"_s, u"👍"_s}}},
                        {u"is_big"_s, false},
                        {u"update_recent_reactions"_s, true}});
        // Throws when the request fails, so the liked toast is reached only after a successful
        // answer. An account switch is caught ahead of the general handler, as StaleAccountError
        // also derives from std::exception, and ends without a toast.
        co_await std::move(add);
        if (self)
            toast(u"momentsLiked"_s);
    } catch (const StaleAccountError &) {
    } catch (const std::exception &e) {
        if (self)
            toast(AppStrings::t(u"momentsLikeFailed"_s, {{u"value1"_s, failureText(e)}}));
    }
}

void ChannelPostListModel::setPage(QQuickItem *page)
{
    // Setting the same page again does nothing, which keeps bindings from seeing a change that did
    // not happen.
    if (m_pagePrompts.page() == page)
        return;
    m_pagePrompts.setPage(page);
    emit pageChanged();
}

void ChannelPostListModel::setMediaWidth(double width)
{
    // Zero and negative widths are ignored and the last usable width stays. A nearly equal width
    // is dropped too, so rounding noise does not lay out every row's tiles again.
    if (width <= 0 || qFuzzyCompare(width, m_mediaWidth))
        return;
    m_mediaWidth = width;
    emit mediaWidthChanged();
    // index(0) to index(size - 1) is a valid range only when there are rows. Just the two roles
    // that depend on the width are named, so views leave the others alone.
    if (!m_posts.isEmpty())
        emit dataChanged(index(0), index(int(m_posts.size()) - 1), {TilesRole, MosaicHeightRole});
}

int ChannelPostListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_posts.size());
}

QHash<int, QByteArray> ChannelPostListModel::roleNames() const
{
    return {{KeyRole, "postKey"},
            {ChatIdRole, "chatId"},
            {MessageIdRole, "messageId"},
            {ChannelTitleRole, "channelTitle"},
            {ChannelPhotoIdRole, "channelPhotoId"},
            {AuthorNameRole, "authorName"},
            {AuthorPhotoIdRole, "authorPhotoId"},
            {DateTextRole, "dateText"},
            {TextRole, "postText"},
            {QuoteSenderRole, "quoteSender"},
            {QuoteTextRole, "quoteText"},
            {TilesRole, "tiles"},
            {MosaicHeightRole, "mosaicHeight"},
            {LikeTextRole, "likeText"},
            {CanCommentRole, "canComment"},
            {CanReplyRole, "canReply"},
            {CommentsRole, "inlineComments"},
            {CommentCountTextRole, "commentCountText"},
            {ShowMoreRole, "showMore"}};
}

QList<ChannelPostListModel::Tile> ChannelPostListModel::tiles(const ChannelPost &post, double width)
{
    // Only album media can become tiles, so a tile's position is not a position in post.messages.
    QList<ChatMessagePtr> media;
    for (const ChatMessagePtr &m : post.messages) {
        if (m->isAlbumVisualMedia())
            media << m;
    }
    QList<Tile> out;
    if (media.isEmpty())
        return out;
    const QList<ChatMessagePtr> shown = media.mid(0, kShownTiles);
    QList<MediaAlbumItem> items;
    for (const ChatMessagePtr &m : shown)
        items << MediaAlbumItem{m->imageWidth ? std::optional<qint64>(*m->imageWidth) : std::nullopt,
                                m->imageHeight ? std::optional<qint64>(*m->imageHeight) : std::nullopt};
    MediaAlbumOptions options;
    options.minSingleHeight = 140;
    const MediaAlbumLayout layout = buildTelegramMediaAlbumLayout(items, 280, 420, width, 92, options);
    // Stops at the shorter of the two lists, so a layout with fewer cells than media is never read
    // past its end.
    for (qsizetype i = 0; i < shown.size() && i < layout.cells.size(); ++i) {
        // The last shown tile carries the number of media left out: with 12 media, 9 are shown and
        // the ninth has extra 3; with 9 or fewer, extra stays 0.
        const bool last = i == shown.size() - 1;
        out << Tile{layout.cells.at(i), shown.at(i),
                    last && media.size() > kShownTiles ? int(media.size() - kShownTiles) : 0};
    }
    return out;
}

QVariant ChannelPostListModel::data(const QModelIndex &index, int role) const
{
    // postAt() checks the range, so an invalid index (row -1) or a stale one gives a null post and
    // an empty value.
    const ChannelPostPtr post = postAt(index.row());
    if (!post || index.parent().isValid())
        return {};
    const ChannelPost &p = *post;
    const ChatMessage &m = *p.message;
    switch (role) {
    case KeyRole:
        return ChannelPosts::postKey(p);
    case ChatIdRole:
        // A post without its chat still has an address: the chat id then comes from the message.
        return p.chat ? p.chat->id : m.chatId;
    case MessageIdRole:
        return m.id;
    case ChannelTitleRole:
        return p.chat ? p.chat->title : QString();
    case ChannelPhotoIdRole:
        return p.chat ? photoId(p.chat->photo) : QVariant(qint64(0));
    case AuthorNameRole: {
        const QString name = p.authorName.value_or(QString()).trimmed();
        return ChannelPosts::isSelfPost(p) ? QString() : name;
    }
    case AuthorPhotoIdRole:
        return photoId(p.authorPhoto);
    case DateTextRole:
        return DateText::listLabelAt(m.date, QDateTime::currentDateTime());
    case TextRole: {
        const ChatMessagePtr shown = ChannelPosts::displayTextMessage(p);
        return shown ? shown->text.trimmed() : QString();
    }
    case QuoteSenderRole:
        // The sender is shown only together with a quote: a reply whose quoted text is blank gives
        // an empty sender as well.
        return m.replyToMessageId && !m.replyToText.value_or(QString()).trimmed().isEmpty()
            ? m.replyToSenderName.value_or(QString()).trimmed()
            : QString();
    case QuoteTextRole:
        return m.replyToMessageId ? m.replyToText.value_or(QString()).trimmed().replace(u'\n', u' ') : QString();
    case TilesRole: {
        QVariantList list;
        // Uses the same width as MosaicHeightRole below, so the cells and the height reserved for
        // them agree.
        for (const Tile &t : tiles(p, m_mediaWidth)) {
            const ChatMessage &tm = *t.message;
            list << QVariantMap{
                {u"x"_s, t.cell.x()},
                {u"y"_s, t.cell.y()},
                {u"width"_s, t.cell.width()},
                {u"height"_s, t.cell.height()},
                {u"fileId"_s, photoId(tm.image ? std::optional<TdFileRef>(*tm.image) : std::nullopt)},
                {u"miniThumbnail"_s, miniThumbnail(tm.image ? std::optional<TdFileRef>(*tm.image) : std::nullopt)},
                {u"video"_s, bool(tm.video)},
                {u"extra"_s, t.extra}};
        }
        return list;
    }
    case MosaicHeightRole: {
        // The mosaic is as tall as its lowest cell edge; a post without tiles keeps 0.
        double height = 0;
        for (const Tile &t : tiles(p, m_mediaWidth))
            height = std::max(height, t.cell.bottom());
        return height;
    }
    case LikeTextRole:
        return ChannelPosts::likeText(ChannelPosts::reactionTotal(m), p.likeNames);
    case CanCommentRole:
    case CanReplyRole:
        return p.threadTarget.has_value() || m.hasCommentThread;
    case CommentsRole: {
        QVariantList list;
        for (const ChannelPostComment &c : p.comments.value_or(QList<ChannelPostComment>()))
            list << QVariantMap{{u"author"_s, c.authorName},
                                {u"text"_s, c.text},
                                {u"chatId"_s, c.chatId},
                                {u"messageId"_s, c.messageId}};
        return list;
    }
    case CommentCountTextRole:
        // The count text stands in for inline comments, so it is empty once at least one is
        // loaded. ShowMoreRole needs a loaded comment, so the two never show together.
        return m.commentCount > 0 && (!p.comments || p.comments->isEmpty())
            ? AppStrings::t(u"momentsCommentCount"_s, {{u"value1"_s, QString::number(m.commentCount)}})
            : QString();
    case ShowMoreRole:
        // True while the loaded comments are fewer than the message's count: 3 loaded of 10 gives
        // true, 10 of 10 gives false.
        return p.comments && !p.comments->isEmpty() && p.comments->size() < m.commentCount;
    default:
        return {};
    }
}

void ChannelPostListModel::fillText(int row, TelegramRichTextModel *content) const
{
    const ChannelPostPtr post = postAt(row);
    if (!content || !post)
        return;
    const ChatMessagePtr shown = ChannelPosts::displayTextMessage(*post);
    // Clears the content instead of leaving it alone, so a reused view does not keep the text of
    // another post.
    if (!shown) {
        content->setContent(QString(), {});
        return;
    }
    const QString trimmed = shown->text.trimmed();
    // The view gets the trimmed text, but keepsEntities() is asked about the untrimmed one. If it
    // declines, the text goes in without formatting.
    content->setContent(trimmed,
                        ChannelPosts::keepsEntities(shown->text) ? shown->textEntities : QList<MessageTextEntity>());
}

QVariantMap ChannelPostListModel::mediaTarget(int row, int tile) const
{
    const ChannelPostPtr post = postAt(row);
    if (!post)
        return {};
    // Must be the same layout the view was given, because the tile number counts positions in this
    // list.
    const QList<Tile> shown = tiles(*post, m_mediaWidth);
    if (tile < 0 || tile >= shown.size())
        return {};
    const ChatMessage &tapped = *shown.at(tile).message;
    const qint64 chatId = post->chat ? post->chat->id : tapped.chatId;
    // A video opens alone; the photo collection below is reached only for other tiles.
    if (tapped.video) {
        const QVariantMap video{{u"fileId"_s, tapped.video->id},
                                {u"thumbnailFileId"_s, tapped.image ? tapped.image->id : qint64(0)},
                                {u"width"_s, tapped.imageWidth ? *tapped.imageWidth : qint64(0)},
                                {u"height"_s, tapped.imageHeight ? *tapped.imageHeight : qint64(0)}};
        return {{u"kind"_s, u"video"_s}, {u"arguments"_s, QVariantList{chatId, tapped.id, false, video}}};
    }
    // Every photo of the post, also those past the shown tiles; videos are left out.
    QVariantList ids;
    // Runs parallel to ids: both get one entry per photo, in the same order, and start indexes
    // both.
    QVariantList images;
    int start = 0;
    for (const ChatMessagePtr &m : post->messages) {
        if (m->contentType.value_or(QString()) != QLatin1StringView("messagePhoto") || !m->image)
            continue;
        // The position is counted among photos only. For a video, photo B and photo C, a tap on C
        // gives ids [B, C] and start 1.
        if (m->id == tapped.id)
            start = int(ids.size());
        ids << m->id;
        QVariantMap image{{u"fileId"_s, m->image->id}};
        if (m->image->miniThumb)
            image.insert(u"miniThumbnail"_s, QString::fromLatin1(m->image->miniThumb->toBase64()));
        images << image;
    }
    if (ids.isEmpty())
        return {};
    return {{u"kind"_s, u"images"_s}, {u"arguments"_s, QVariantList{chatId, ids, start, images}}};
}

void ChannelPostListModel::reindex()
{
    // Clearing first drops the keys of removed rows, which inserting alone would leave behind.
    m_rowByKey.clear();
    for (qsizetype i = 0; i < m_posts.size(); ++i)
        m_rowByKey.insert(ChannelPosts::postKey(*m_posts.at(i)), int(i));
}

// Brings the rows to the order of the new list in three steps: remove what is gone, rebuild the
// index, then walk the new order and move, insert or replace at each place. Each structural change
// sits between its begin and end calls, so views can follow row by row. An empty list removes
// every row.
void ChannelPostListModel::publish(const QList<ChannelPostPtr> &posts)
{
    const int before = count();
    if (before == 0) {
        if (posts.isEmpty())
            return;
        QList<ChannelPostPtr> unique;
        QSet<QString> seen;
        // Keys must be unique for the index to work, so the first post with a key wins and later
        // ones are skipped.
        for (const ChannelPostPtr &p : posts) {
            if (!seen.contains(ChannelPosts::postKey(*p))) {
                seen.insert(ChannelPosts::postKey(*p));
                unique << p;
            }
        }
        // The list is not empty here, so at least one unique post exists and the last row is never
        // below 0.
        beginInsertRows({}, 0, int(unique.size()) - 1);
        m_posts = unique;
        reindex();
        endInsertRows();
        emit countChanged();
        return;
    }
    QHash<QString, ChannelPostPtr> incoming;
    QStringList order;
    for (const ChannelPostPtr &p : posts) {
        const QString key = ChannelPosts::postKey(*p);
        if (incoming.contains(key))
            continue;
        incoming.insert(key, p);
        order << key;
    }
    // Rows that are gone, from the end.
    for (int row = count() - 1; row >= 0; --row) {
        if (incoming.contains(ChannelPosts::postKey(*m_posts.at(row))))
            continue;
        // Widens the removal to the whole run of missing rows. With rows A B C D and only A
        // incoming, row is 3, first becomes 1, and rows 1 to 3 go in one signal; the loop then
        // continues at row 0.
        int first = row;
        while (first > 0 && !incoming.contains(ChannelPosts::postKey(*m_posts.at(first - 1))))
            --first;
        beginRemoveRows({}, first, row);
        m_posts.erase(m_posts.begin() + first, m_posts.begin() + row + 1);
        endRemoveRows();
        row = first;
    }
    reindex();
    for (int i = 0; i < order.size(); ++i) {
        const QString &key = order.at(i);
        const ChannelPostPtr &post = incoming.value(key);
        // Rows 0 to i - 1 already match the new order and keys are unique, so a known key is found
        // at i or later, and -1 means a new row.
        const int at = m_rowByKey.value(key, -1);
        if (at == i) {
            // Compares the objects, not their contents: a new object under the same key replaces
            // the old one and refreshes its row.
            if (m_posts.at(i) != post) {
                m_posts[i] = post;
                emit dataChanged(index(i), index(i));
            }
            continue;
        }
        if (at > i) {
            // The row moves up to i and the rows between shift down by one. From A B C to the
            // order C A B, one move of row 2 to 0 is enough, and the next two steps find their
            // rows in place.
            beginMoveRows({}, at, at, {}, i);
            m_posts.move(at, i);
            endMoveRows();
            if (m_posts.at(i) != post) {
                m_posts[i] = post;
                emit dataChanged(index(i), index(i));
            }
        } else {
            beginInsertRows({}, i, i);
            m_posts.insert(i, post);
            endInsertRows();
        }
        // Rows after i moved by one: index them again from here.
        for (qsizetype r = i; r < m_posts.size(); ++r)
            m_rowByKey.insert(ChannelPosts::postKey(*m_posts.at(r)), int(r));
    }
    reindex();
    if (count() != before)
        emit countChanged();
}

void ChannelPostListModel::clearRows()
{
    // Remembered before clearing, so countChanged goes out only if the count really changed; the
    // reset itself is signalled either way.
    const bool had = !m_posts.isEmpty();
    beginResetModel();
    m_posts.clear();
    m_rowByKey.clear();
    endResetModel();
    if (had)
        emit countChanged();
}

void ChannelPostListModel::postChanged(const ChannelPost *post)
{
    const int row = m_rowByKey.value(ChannelPosts::postKey(*post), -1);
    // The key alone is not enough: publish() may have put another object under it, and a late
    // change to the replaced object must not refresh the row.
    if (row >= 0 && m_posts.at(row).get() == post)
        emit dataChanged(index(row), index(row));
}
