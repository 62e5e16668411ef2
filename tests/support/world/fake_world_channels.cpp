// The channels of the channel feed: posts with albums, a signed post by a user, a quoted
// post, likes with the people who gave them, and a discussion group whose thread holds
// comments and a reply to a comment. Also the large feed world of the benchmark.
#include "world_builder.h"
#include "world_ids.h"

#include <QJsonArray>

using namespace world;
using B = WorldBuilder;

namespace {

// Ties a channel post (chatId, messageId) to its copy in the discussion group (threadChatId,
// rootId). The comments must be in sending order, since linkThreads takes the last one as the
// thread's last message.
struct FeedThread {
    qint64 chatId = 0;
    qint64 messageId = 0;
    qint64 threadChatId = 0;
    qint64 rootId = 0;
    QList<qint64> comments;
};

// Messages of one chat in the built world, by id.
QJsonObject *messageIn(QJsonArray &history, qint64 id, QJsonObject &scratch, int &at)
{
    // The result points to the copy in scratch, not into the array, so a caller that changes it
    // must store it back at index at. On a miss both stay as they were.
    for (int i = 0; i < history.size(); ++i) {
        // toInteger gives 0 for a string, so ids match only when the built world holds them as
        // JSON numbers.
        if (history.at(i).toObject().value(QLatin1StringView("id")).toInteger() == id) {
            scratch = history.at(i).toObject();
            at = i;
            return &scratch;
        }
    }
    return nullptr;
}

// Writes the threads into the built world: the commented posts' reply counts, the
// comments' thread, and the thread list the world serves.
QJsonObject linkThreads(QJsonObject w, const QList<FeedThread> &threads,
                        const QMap<qint64, QList<QPair<qint64, QList<qint64>>>> &likers)
{
    // Qt's JSON containers hand out copies. Every level changed below is therefore put back into
    // the one above it: message into history, history into messages, messages into the world.
    // Leaving out one of these steps loses the edit without an error.
    QJsonObject messages = w.value(QLatin1StringView("messages")).toObject();
    // Threads the world already lists are kept and the new ones go after them.
    QJsonArray list = w.value(QLatin1StringView("message_threads")).toArray();
    for (const FeedThread &t : threads) {
        QJsonArray posts = messages.value(QString::number(t.chatId)).toArray();
        QJsonObject post;
        int at = -1;
        // A post that is not in the history gets no reply count, but its thread is still listed
        // below.
        if (messageIn(posts, t.messageId, post, at)) {
            QJsonObject info = post.value(QLatin1StringView("interaction_info")).toObject();
            // Added to the interaction_info already there, so the post keeps its reactions. A
            // thread without comments gets a reply_count of 0 and a last_message_id of 0.
            info.insert(QStringLiteral("reply_info"),
                        td::obj("messageReplyInfo",
                                {{"reply_count", int(t.comments.size())},
                                 {"recent_replier_ids", QJsonArray{}},
                                 {"last_read_inbox_message_id", 0},
                                 {"last_read_outbox_message_id", 0},
                                 {"last_message_id", t.comments.isEmpty() ? 0 : t.comments.last()}}));
            post.insert(QStringLiteral("interaction_info"), info);
            posts[at] = post;
            messages.insert(QString::number(t.chatId), posts);
        }
        QJsonArray talk = messages.value(QString::number(t.threadChatId)).toArray();
        for (qint64 id : t.comments) {
            QJsonObject comment;
            int i = -1;
            if (!messageIn(talk, id, comment, i))
                continue;
            // This marks a message as part of the thread. Only the ids in comments get it; the
            // root is not among them.
            comment.insert(QStringLiteral("topic_id"),
                           td::obj("messageTopicThread", {{"message_thread_id", t.rootId}}));
            talk[i] = comment;
        }
        // Stored before the next thread is handled, because two threads can share one group. The
        // next round reads the history again and must find these topic ids in it.
        messages.insert(QString::number(t.threadChatId), talk);
        list.append(QJsonObject{{"chat_id", t.chatId},
                                {"message_id", t.messageId},
                                {"thread_chat_id", t.threadChatId},
                                {"message_thread_id", t.rootId}});
    }
    // Who gave the likes: the recent senders of the first reaction of each post.
    for (auto chat = likers.begin(); chat != likers.end(); ++chat) {
        QJsonArray posts = messages.value(QString::number(chat.key())).toArray();
        for (const auto &[id, users] : chat.value()) {
            QJsonObject post;
            int at = -1;
            if (!messageIn(posts, id, post, at))
                continue;
            QJsonObject info = post.value(QLatin1StringView("interaction_info")).toObject();
            QJsonObject reactions = info.value(QLatin1StringView("reactions")).toObject();
            QJsonArray items = reactions.value(QLatin1StringView("reactions")).toArray();
            // Senders need a reaction to hang on, so a post without one is passed over.
            if (items.isEmpty())
                continue;
            QJsonObject first = items.at(0).toObject();
            QJsonArray senders;
            for (qint64 user : users)
                senders.append(td::senderUser(user));
            // The sender list is independent of the reaction's count and may be shorter, as with
            // the summit post: a count of 5 and two senders.
            first.insert(QStringLiteral("recent_sender_ids"), senders);
            items[0] = first;
            reactions.insert(QStringLiteral("reactions"), items);
            info.insert(QStringLiteral("reactions"), reactions);
            post.insert(QStringLiteral("interaction_info"), info);
            posts[at] = post;
        }
        messages.insert(QString::number(chat.key()), posts);
    }
    w.insert(QStringLiteral("messages"), messages);
    w.insert(QStringLiteral("message_threads"), list);
    return w;
}

QJsonObject text(const QString &s) { return td::textContent(td::formattedText(s)); }

} // namespace

QJsonObject buildWithFeedChannels(WorldBuilder &b)
{
    // The builder comes from the caller and is built at the end of this function, so whatever else
    // the world needs must be added before the call. That includes the users kDana, kEli, kFay and
    // kGus, who are used as senders here but not added.
    B::ChatSetup s;
    s.photo = true;
    b.addSupergroup(kJournalChat, kJournalSupergroupId, QStringLiteral("Trail Journal"), B::GroupKind::Channel,
                    B::Status::Member, 5200, QStringLiteral("trail_journal"), s);
    B::ChatSetup hidden;
    // Keeps the discussion group out of the main list, where only the channel should show.
    hidden.inMainList = false;
    b.addSupergroup(kTrailTalkChat, kTrailTalkSupergroupId, QStringLiteral("Trail Journal Chat"), B::GroupKind::Group,
                    B::Status::Member, 310, {}, hidden);

    // Early in the world, so that the chat sits at the end of the main list.
    int date = b.startDate() + 30;
    // Sets the date itself, so one given in the spec is lost. The captured date moves on with each
    // post: the first is at start + 30, the second at start + 90. The messages in the discussion
    // group do not go through here and leave their date to the builder.
    const auto post = [&](B::MessageSpec m) {
        m.date = date;
        date += 60;
        return b.addMessage(kJournalChat, m);
    };
    B::MessageSpec m;
    // The bold entity starts at offset 15, after "Welcome to the ", and covers the 13 characters
    // of "Trail Journal". Changing the text before or inside it means changing these numbers.
    m.content = td::textContent(
        td::formattedText(QStringLiteral("Welcome to the Trail Journal: routes, weather and photos from the hills."),
                          {{15, 13, td::entityType("textEntityTypeBold")}}));
    const qint64 welcome = post(m);
    // An album of three photos; the second one carries the caption.
    for (int i = 0; i < 3; ++i) {
        B::MessageSpec photo;
        // The shared id is what makes one album of three separate messages.
        photo.mediaAlbumId = 7701;
        photo.content = b.photoMessage(i == 0, i == 1 ? QStringLiteral("Sunrise over the ridge") : QString());
        post(photo);
    }
    B::MessageSpec signedPost;
    signedPost.senderUserId = kDana;
    signedPost.content = text(QStringLiteral("Guest post: packing light for a two-day hike."));
    post(signedPost);
    B::MessageSpec quote;
    // The quoted post is in the same channel, so its message id alone names it.
    quote.replyToMessageId = welcome;
    quote.content = text(QStringLiteral("Thanks for all the first comments!"));
    post(quote);
    B::MessageSpec video;
    video.content = b.videoMessage(QStringLiteral("The creek after the rain"));
    post(video);
    B::MessageSpec hearts;
    hearts.reactions = {{QStringLiteral("❤"), 2}};
    hearts.content = text(QStringLiteral("Trail closed tomorrow for maintenance."));
    post(hearts);
    B::MessageSpec liked;
    liked.reactions = {{QStringLiteral("👍"), 5}, {QStringLiteral("🔥"), 1}};
    liked.content = b.photoMessage(true, QStringLiteral("Lake view from the summit"));
    const qint64 summit = post(liked);

    // The discussion: the copy of each commented post that starts its thread, then comments.
    B::MessageSpec root;
    // The copies are sent by the channel itself, not by a user. The same spec serves both roots,
    // and only the content changes in between.
    root.senderChatId = kJournalChat;
    root.content = text(QStringLiteral("Lake view from the summit"));
    const qint64 summitRoot = b.addMessage(kTrailTalkChat, root);
    root.content = text(QStringLiteral("Welcome to the Trail Journal"));
    const qint64 welcomeRoot = b.addMessage(kTrailTalkChat, root);
    QList<qint64> comments;
    // One spec is reused for all four comments, and a field keeps its value until it is set again.
    // The question from kFay thus still replies to summitRoot.
    B::MessageSpec c;
    c.senderUserId = kEli;
    c.replyToMessageId = summitRoot;
    c.content = text(QStringLiteral("Great shot!"));
    comments << b.addMessage(kTrailTalkChat, c);
    c.senderUserId = kFay;
    c.content = text(QStringLiteral("Where is this?"));
    c.reactions = {{QStringLiteral("👍"), 2}};
    const qint64 question = b.addMessage(kTrailTalkChat, c);
    comments << question;
    // Without this reset the next two comments would carry the question's reactions as well.
    c.reactions = {};
    c.senderUserId = kDana;
    // Replies to a comment instead of the root. It still belongs to the summit thread, because its
    // id goes into comments.
    c.replyToMessageId = question;
    c.content = text(QStringLiteral("Near the north lake, two hours up."));
    comments << b.addMessage(kTrailTalkChat, c);
    c.senderUserId = kGus;
    // Back to the root, or the photo would count as a reply to the question.
    c.replyToMessageId = summitRoot;
    c.content = b.photoMessage(false);
    comments << b.addMessage(kTrailTalkChat, c);

    QMap<qint64, QList<QPair<qint64, QList<qint64>>>> likers;
    likers[kJournalChat] << qMakePair(summit, QList<qint64>{kDana, kEli});
    // The threads are linked after build() because linkThreads edits the finished JSON, using the
    // ids addMessage returned. The welcome post has a thread with no comments, which covers the
    // empty case.
    return linkThreads(b.build(),
                       {FeedThread{kJournalChat, summit, kTrailTalkChat, summitRoot, comments},
                        FeedThread{kJournalChat, welcome, kTrailTalkChat, welcomeRoot, {}}},
                       likers);
}

QJsonObject channelFeedWorld(int channelCount, int postsEach)
{
    B::UserSpec me;
    me.id = kMe;
    me.firstName = QStringLiteral("Alex");
    me.lastName = QStringLiteral("Morgan");
    // The signed-in user is given to the constructor; kDana, who writes the comments and gives the
    // likes, is added as a normal user.
    B b(me);
    b.addSavedMessages();
    B::UserSpec reader;
    reader.id = kDana;
    reader.firstName = QStringLiteral("Dana");
    b.addUser(reader);
    QList<FeedThread> threads;
    QMap<qint64, QList<QPair<qint64, QList<qint64>>>> likers;
    for (int i = 0; i < channelCount; ++i) {
        // Channels count from 20000 and their groups from 40000, so the two ranges stay apart up
        // to 20000 channels. One more channel would get id 40000, which is the first group's.
        const qint64 chatId = supergroupChatId(20000 + i);
        const qint64 talkId = supergroupChatId(40000 + i);
        B::ChatSetup s;
        // Mutes every ninth channel: i = 8, 17 and so on, titled "Channel 9" and "Channel 18".
        s.muted = i % 9 == 8;
        b.addSupergroup(chatId, 20000 + i, QStringLiteral("Channel %1").arg(i + 1), B::GroupKind::Channel,
                        B::Status::Member, 1000 + i, {}, s);
        B::ChatSetup hidden;
        hidden.inMainList = false;
        b.addSupergroup(talkId, 40000 + i, QStringLiteral("Channel %1 Chat").arg(i + 1), B::GroupKind::Group,
                        B::Status::Member, 100, {}, hidden);
        B::MessageSpec root;
        root.senderChatId = chatId;
        root.content = text(QStringLiteral("Discussion"));
        const qint64 rootId = b.addMessage(talkId, root);
        // Channels start 7 seconds apart and post every 1400 seconds, so their posts interleave in
        // time. With 200 or fewer channels, all first posts come before any second one; channel
        // index 200 would start at 1400, level with the second post of index 0.
        int date = b.startDate() + i * 7;
        for (int p = 0; p < postsEach; ++p) {
            B::MessageSpec m;
            m.date = date + p * 1400;
            // In every ten posts, the fourth and fifth form an album of two, and the first of them
            // has the caption.
            if (p % 10 == 3 || p % 10 == 4) {
                // Both posts share p / 10 and so the id: channel index 2 with p = 13 or 14 gives
                // 900201. The step of 100 per channel keeps ids distinct while p / 10 is below
                // 100, that is for up to 1000 posts each.
                m.mediaAlbumId = 900000 + i * 100 + p / 10;
                m.content = b.photoMessage(false, p % 10 == 3 ? QStringLiteral("Album %1").arg(p) : QString());
            } else {
                m.content = text(
                    QStringLiteral("Post %1 of channel %2: a few lines of text about the day.").arg(p + 1).arg(i + 1));
            }
            // The same test on p guards the likers entry below, so each liker has a reaction to be
            // written into. The count runs from 1 to 7: p = 4 gives 5, p = 8 gives 2.
            if (p % 4 == 0)
                m.reactions = {{QStringLiteral("👍"), 1 + p % 7}};
            const qint64 id = b.addMessage(chatId, m);
            if (p % 4 == 0)
                likers[chatId] << qMakePair(id, QList<qint64>{kDana});
            // Only the newest post of a channel gets a thread, with a single comment. With
            // postsEach at 0 the group still has its root message, but no thread is listed.
            if (p == postsEach - 1) {
                B::MessageSpec c;
                c.senderUserId = kDana;
                c.replyToMessageId = rootId;
                c.content = text(QStringLiteral("First!"));
                threads << FeedThread{chatId, id, talkId, rootId, {b.addMessage(talkId, c)}};
            }
        }
    }
    return linkThreads(b.build(), threads, likers);
}
