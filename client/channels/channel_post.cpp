/*
 * Turns loaded channel posts into what the feed shows, in functions that keep no state between
 * calls. merge joins a channel's newly loaded posts with those already held and carries over
 * details filled in earlier; timeline then mixes the channels, sorts them and has groupAlbums fold
 * album parts into single entries. The rest derives keys, like lines, previews and the comment
 * rows. Posts are shared pointers, so merge's changes to the incoming posts are seen by whoever
 * else holds them.
 */
#include "channel_post.h"

#include "l10n/app_strings.h"
#include "l10n/telegram_text.h"

#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace ChannelPosts {

// A sender id decides alone when present. Without one, the trimmed signature must equal the
// channel's title; an empty signature or an absent chat gives false.
bool isSelfPost(const ChannelPost &post)
{
    const ChatMessage &m = *post.message;
    if (!m.senderId) {
        const QString signature = m.senderTitle.value_or(QString()).trimmed();
        return !signature.isEmpty() && post.chat && signature == post.chat->title.trimmed();
    }
    return post.chat && *m.senderId == post.chat->id;
}

qint64 reactionTotal(const ChatMessage &message)
{
    qint64 total = 0;
    for (const MessageReaction &r : message.reactions)
        total += r.totalCount;
    return total;
}

// Empty means the post stands alone, as an album part that is not visual media does. The chat id
// is part of the key so that albums of two chats cannot mix: chat -1005 and album 77 give
// "-1005:77".
QString albumKey(const ChannelPost &post)
{
    const ChatMessage &m = *post.message;
    if (m.mediaAlbumId == 0 || !m.isAlbumVisualMedia())
        return QString();
    return QString::number(post.chat ? post.chat->id : m.chatId) + u':' + QString::number(m.mediaAlbumId);
}

// The first pass collects the parts; the second puts the album where its first part stood and
// skips the later ones, so the order of the input is kept.
QList<ChannelPostPtr> groupAlbums(const QList<ChannelPostPtr> &posts)
{
    QHash<QString, QList<ChannelPostPtr>> byKey;
    for (const ChannelPostPtr &p : posts) {
        const QString key = albumKey(*p);
        if (!key.isEmpty())
            byKey[key] << p;
    }
    QList<ChannelPostPtr> out;
    out.reserve(posts.size());
    QSet<QString> emitted;
    for (const ChannelPostPtr &p : posts) {
        const QString key = albumKey(*p);
        if (key.isEmpty()) {
            out << p;
            continue;
        }
        if (emitted.contains(key))
            continue;
        emitted.insert(key);
        QList<ChannelPostPtr> album = byKey.value(key);
        if (album.size() == 1) {
            out << album.first();
            continue;
        }
        std::stable_sort(album.begin(), album.end(), [](const ChannelPostPtr &a, const ChannelPostPtr &b) {
            if (a->message->date != b->message->date)
                return a->message->date < b->message->date;
            return a->message->id < b->message->id;
        });
        // The latest date; of equal latest dates the smaller id.
        ChannelPostPtr rep = album.first();
        for (const ChannelPostPtr &q : album) {
            if (q->message->date > rep->message->date)
                rep = q;
        }
        // A new entry is made so that the part kept in the channel's pages does not get the whole
        // album as its messages. The details are copied from rep, while the message object is
        // shared with it.
        auto entry = std::make_shared<ChannelPost>(rep->chat, rep->message);
        entry->threadTarget = rep->threadTarget;
        entry->authorName = rep->authorName;
        entry->authorPhoto = rep->authorPhoto;
        entry->likeNames = rep->likeNames;
        entry->comments = rep->comments;
        entry->messages.clear();
        for (const ChannelPostPtr &q : album)
            entry->messages << q->message;
        out << entry;
    }
    return out;
}

QString postKey(const ChannelPost &post)
{
    return u"post-"_s + QString::number(post.chat ? post.chat->id : post.message->chatId) + u'-'
        + QString::number(post.message->id);
}

// Both lists must come from one channel, since message ids are unique only within a chat. An
// incoming post replaces the present one with its id, after taking over the thread, author, quote,
// like names and comments that still hold.
QList<ChannelPostPtr> merge(const QList<ChannelPostPtr> &present, const QList<ChannelPostPtr> &incoming)
{
    QHash<qint64, ChannelPostPtr> byId;
    for (const ChannelPostPtr &p : present)
        byId.insert(p->message->id, p);
    for (const ChannelPostPtr &in : incoming) {
        const ChannelPostPtr old = byId.value(in->message->id);
        if (old) {
            in->threadTarget = old->threadTarget;
            if (isSelfPost(*in)) {
                in->authorName.reset();
                in->authorPhoto.reset();
            } else {
                in->authorName = old->authorName;
                in->authorPhoto = old->authorPhoto;
            }
            in->message->replyToSenderName = old->message->replyToSenderName;
            in->message->replyToText = old->message->replyToText;
            // A changed total, say from 3 to 4, makes the old names stale, so they are reset.
            if (reactionTotal(*in->message) == reactionTotal(*old->message))
                in->likeNames = old->likeNames;
            else
                in->likeNames.reset();
            const ChatMessage &a = *in->message;
            const ChatMessage &b = *old->message;
            // The count alone is not enough: one comment deleted and another added leaves it equal
            // but moves the last id. The has_value test tells an absent id from 0.
            if (a.commentCount == b.commentCount
                && a.lastCommentMessageId.value_or(qint64(0)) == b.lastCommentMessageId.value_or(qint64(0))
                && a.lastCommentMessageId.has_value() == b.lastCommentMessageId.has_value())
                in->comments = old->comments;
            else
                in->comments.reset();
        }
        byId.insert(in->message->id, in);
    }
    QList<ChannelPostPtr> out = byId.values();
    // A QHash returns its values in no fixed order, so the id has to settle equal dates.
    std::sort(out.begin(), out.end(), [](const ChannelPostPtr &a, const ChannelPostPtr &b) {
        if (a->message->date != b->message->date)
            return a->message->date > b->message->date;
        return a->message->id > b->message->id;
    });
    return out;
}

QList<ChannelPostPtr> timeline(const QList<QList<ChannelPostPtr>> &channels)
{
    QList<ChannelPostPtr> all;
    for (const QList<ChannelPostPtr> &list : channels)
        all += list;
    // Equal dates keep a fixed order, so that rows do not swap between rebuilds.
    std::sort(all.begin(), all.end(), [](const ChannelPostPtr &a, const ChannelPostPtr &b) {
        if (a->message->date != b->message->date)
            return a->message->date > b->message->date;
        if (a->message->chatId != b->message->chatId)
            return a->message->chatId < b->message->chatId;
        return a->message->id > b->message->id;
    });
    // Grouping follows the sort, so an album sits at its newest part's place. The limit is applied
    // afterwards, so ten photos of one album use up one entry.
    QList<ChannelPostPtr> grouped = groupAlbums(all);
    if (grouped.size() > kTimelineLimit)
        grouped.resize(kTimelineLimit);
    return grouped;
}

// Expects trimmed text: a space after the closing bracket would make it false.
bool isPlaceholder(const QString &trimmed) { return trimmed.startsWith(u'[') && trimmed.endsWith(u']'); }

ChatMessagePtr displayTextMessage(const ChannelPost &post)
{
    for (const ChatMessagePtr &m : post.messages) {
        const QString t = m->text.trimmed();
        if (!t.isEmpty() && !isPlaceholder(t))
            return m;
    }
    return nullptr;
}

QString likeText(qint64 total, const std::optional<QStringList> &names)
{
    if (total < 1)
        return QString();
    const QString count = QString::number(total);
    if (names && !names->isEmpty()) {
        const QString joined = names->mid(0, 3).join(AppStrings::t(u"listSeparator"_s));
        // Total 2 with two names takes the plain list. Total 5 with four names takes this form,
        // with the first three names and the count 5.
        if (total > names->size() || names->size() > 3)
            return AppStrings::t(u"momentsLikedByListWithOthers"_s, {{u"value1"_s, joined}, {u"value2"_s, count}});
        return AppStrings::t(u"momentsUserLiked"_s, {{u"value1"_s, joined}});
    }
    return AppStrings::t(u"momentsLikedByCount"_s, {{u"value1"_s, count}});
}

QString replyPreview(const ChatMessage &m)
{
    // The order of the cases decides: a document shows its file name even with a caption, while
    // video and image prefer the caption.
    if (m.document)
        return AppStrings::t(u"composerFilePreview"_s, {{u"value1"_s, m.document->fileName}});
    if (m.voice)
        return telegramText(u"composerVoicePreview"_s);
    if (m.location)
        return telegramText(u"composerLocationPreview"_s);
    if (m.animatedSticker)
        return telegramText(u"composerAnimatedEmojiPreview"_s);
    const QString text = m.text.trimmed();
    if (m.video)
        return !text.isEmpty() ? text : telegramText(u"chatVideoPlaceholder"_s);
    if (m.image)
        return !text.isEmpty() ? text : telegramText(u"composerImagePreview"_s);
    return !text.isEmpty() ? text : telegramText(u"chatSearchMessageResultLabel"_s);
}

QString commentText(const ChatMessage &message)
{
    const QString t = message.text.trimmed();
    return isPlaceholder(t) ? QString() : t;
}

// Entity offsets count from the start of the untrimmed text, so cutting a leading space would
// shift them by one.
bool keepsEntities(const QString &text) { return text == text.trimmed(); }

QList<CommentRow> commentThread(const QList<ChannelPostComment> &comments, qint64 postMessageId, qint64 threadRootId)
{
    QHash<qint64, const ChannelPostComment *> byId;
    for (const ChannelPostComment &c : comments)
        byId.insert(c.messageId, &c);
    const auto isRoot = [&](const ChannelPostComment &c) {
        if (!c.replyToMessageId)
            return true;
        const qint64 to = *c.replyToMessageId;
        // A reply to a comment that is not in the list becomes a root too, so it still gets a row.
        // For a comment that is not a root, byId therefore has the one it answers.
        return to == postMessageId || to == threadRootId || !byId.contains(to);
    };
    const auto rootId = [&](const ChannelPostComment &c) {
        const ChannelPostComment *at = &c;
        QSet<qint64> seen{at->messageId};
        while (!isRoot(*at)) {
            const ChannelPostComment *next = byId.value(*at->replyToMessageId);
            // Replies that form a circle would keep this walk going for ever; a comment met twice
            // ends it.
            if (seen.contains(next->messageId))
                break;
            seen.insert(next->messageId);
            at = next;
        }
        return at->messageId;
    };
    QHash<qint64, QList<const ChannelPostComment *>> replies;
    for (const ChannelPostComment &c : comments) {
        if (!isRoot(c))
            replies[rootId(c)] << &c;
    }
    QList<CommentRow> rows;
    for (const ChannelPostComment &c : comments) {
        if (!isRoot(c))
            continue;
        rows << CommentRow{c, false, QString()};
        // Replies of any depth go one level under their root, in list order. With 10 a root, 11
        // answering 10 and 12 answering 11, the rows are 10, 11, 12; row 12 names the author of
        // 11, while row 11 names nobody because it answers the root.
        for (const ChannelPostComment *r : replies.value(c.messageId)) {
            const ChannelPostComment *answered = byId.value(*r->replyToMessageId);
            const bool toReply = answered && answered->messageId != c.messageId;
            rows << CommentRow{*r, true, toReply ? answered->authorName : QString()};
        }
    }
    return rows;
}

} // namespace ChannelPosts
