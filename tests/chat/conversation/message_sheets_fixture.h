/*
 * Builds the JSON world that the message sheet tests run against and keeps the ids they look up
 * later. world() adds users, chats and messages through a WorldBuilder and stores each id of
 * interest in a member as it goes, so those members are zero or empty until it has run. Threads
 * and scheduled messages are then inserted into the built object as separate top-level entries
 * that refer to the same ids. Order of insertion matters: it decides what lies between two
 * messages, and the tests rely on those distances.
 */
#pragma once

#include "conversation_fixture.h"

#include <QJsonArray>

// A small world for the search bar and the sheets: a private chat with searchable and
// pinned messages and two scheduled ones, a channel whose newest post has a comment thread
// in its discussion group, and a channel post without one.
class MessageSheetsTest : public ConversationTest {
protected:
    static constexpr qint64 kPeer = 100002; // Dana
    static constexpr qint64 kOther = 100003; // Eli
    static constexpr qint64 kNews = world::supergroupChatId(4001);
    static constexpr qint64 kTalk = world::supergroupChatId(4002);
    static constexpr qint64 kQuietChannel = world::supergroupChatId(4003);
    // Base date in seconds. The replies are placed at offsets from it, 8000 to 9900, so their
    // order by date can be read off directly.
    static constexpr int kStart = 1700000000;

    qint64 post = 0; // the commented post in kNews
    qint64 plainPost = 0; // a pinned post without a thread
    qint64 root = 0; // the thread's root in kTalk
    QList<qint64> replyIds; // the replies, oldest first
    QList<qint64> appleIds; // the chat's messages with "apple", oldest first
    QList<qint64> pinnedIds; // pinned in the private chat, oldest first
    // Same order as the scheduled array, filled by the last loop of world().
    QList<qint64> scheduledIds;

    static QJsonObject text(const QString &s) { return td::textContent(td::formattedText(s)); }
    static WorldBuilder::MessageSpec from(qint64 sender, const QJsonObject &content, int date = 0)
    {
        WorldBuilder::MessageSpec m;
        m.senderUserId = sender;
        m.content = content;
        m.date = date;
        return m;
    }

    QJsonObject world() override
    {
        WorldBuilder::UserSpec me;
        me.id = world::kMe;
        me.firstName = QStringLiteral("Alex");
        WorldBuilder b(me);
        for (const auto &[id, name] : {std::pair{kPeer, "Dana"}, std::pair{kOther, "Eli"}}) {
            WorldBuilder::UserSpec u;
            u.id = id;
            u.firstName = QString::fromLatin1(name);
            b.addUser(u);
        }
        b.addPrivateChat(kPeer);
        // The blocks of filler keep the hits apart: 40 messages and the first pinned one lie
        // between the first two "apple" messages, and 10 follow the newest. A screen opened at the
        // latest message therefore has to move to reach the older ones.
        b.addTextMessages(kPeer, 40, {kPeer, world::kMe}, QStringLiteral("Small talk"));
        appleIds << b.addMessage(kPeer, from(kPeer, text(QStringLiteral("An apple a day"))));
        b.addTextMessages(kPeer, 40, {kPeer, world::kMe}, QStringLiteral("More talk"));
        WorldBuilder::MessageSpec pinned = from(world::kMe, text(QStringLiteral("Trip plan:\nday one\nday two")));
        pinned.pinned = true;
        pinnedIds << b.addMessage(kPeer, pinned);
        // The line break is deliberate: the search list is expected to show this hit on one line
        // as "apple pie".
        appleIds << b.addMessage(kPeer, from(world::kMe, text(QStringLiteral("apple\npie"))));
        b.addTextMessages(kPeer, 40, {kPeer, world::kMe}, QStringLiteral("Even more"));
        // The bracketed caption is what the pinned view is expected to leave out while still
        // showing the picture.
        pinned = from(kPeer, b.photoMessage(true, QStringLiteral("[Photo]")));
        pinned.pinned = true;
        pinnedIds << b.addMessage(kPeer, pinned);
        appleIds << b.addMessage(kPeer, from(kPeer, text(QStringLiteral("Green apple"))));
        b.addTextMessages(kPeer, 10, {kPeer, world::kMe}, QStringLiteral("Latest"));

        // The chat id and the supergroup id must belong together: kNews is supergroupChatId(4001),
        // so 4001 is passed here as well.
        b.addSupergroup(kNews, 4001, QStringLiteral("Daily News"), WorldBuilder::GroupKind::Channel,
                        WorldBuilder::Status::Member, 900);
        b.addSupergroup(kTalk, 4002, QStringLiteral("News Talk"), WorldBuilder::GroupKind::Group,
                        WorldBuilder::Status::Member, 120);
        b.addSupergroup(kQuietChannel, 4003, QStringLiteral("Quiet"), WorldBuilder::GroupKind::Channel,
                        WorldBuilder::Status::Member, 10);
        b.addTextMessages(kNews, 5, {0}, QStringLiteral("Headline"));
        // Pinned, signed by someone the world does not know.
        WorldBuilder::MessageSpec old = from(424242, text(QStringLiteral("Old news")));
        old.pinned = true;
        plainPost = b.addMessage(kNews, old);
        post = b.addMessage(kNews, from(0, text(QStringLiteral("Launch day"))));
        b.addTextMessages(kTalk, 3, {kPeer, kOther}, QStringLiteral("Chatter"));
        WorldBuilder::MessageSpec copy = from(0, text(QStringLiteral("Launch day")));
        // The thread root is sent in the name of the channel, not of a user, as a channel post
        // copied to its discussion group is.
        copy.senderChatId = kNews;
        root = b.addMessage(kTalk, copy);
        // Replies in another order than their dates, and a service message.
        auto reply = [&](qint64 sender, const QString &s, int date) {
            WorldBuilder::MessageSpec m = from(sender, text(s), date);
            m.replyToMessageId = root;
            return b.addMessage(kTalk, m);
        };
        // The bold entity starts at offset 2 and is 6 long, which covers "Second" without the "!"
        // or the spaces. Code that trims the text has to shift the offset too: without the two
        // leading spaces it becomes 0.
        WorldBuilder::MessageSpec bold
            = from(kPeer,
                   td::textContent(td::formattedText(QStringLiteral("  Second!  "),
                                                     {{2, 6, td::entityType("textEntityTypeBold")}})),
                   kStart + 9000);
        bold.replyToMessageId = root;
        const qint64 late = b.addMessage(kTalk, bold);
        const qint64 early = reply(kOther, QStringLiteral("First"), kStart + 8000);
        WorldBuilder::MessageSpec asChannel
            = from(0, text(QStringLiteral("From the channel: https://example.org/notes")), kStart + 8500);
        asChannel.senderChatId = kQuietChannel;
        asChannel.replyToMessageId = root;
        const qint64 channelReply = b.addMessage(kTalk, asChannel);
        WorldBuilder::MessageSpec service
            = from(kOther, td::serviceContent("messagePinMessage", {{"message_id", root}}), kStart + 9500);
        service.replyToMessageId = root;
        b.addMessage(kTalk, service);
        const qint64 sticker = reply(kPeer, QString(), kStart + 9900);
        // Ordered by date, offsets 8000, 8500, 9000 and 9900, although the one at 9000 was added
        // first. The service message at 9500 also replies to the root but is left out, because it
        // is no reply to list.
        replyIds = {early, channelReply, late, sticker};

        QJsonObject w = b.build();
        // Links the post in the channel to its root in the group. plainPost gets no such entry,
        // which makes it the post without a thread.
        w.insert(
            "message_threads",
            QJsonArray{QJsonObject{
                {"chat_id", kNews}, {"message_id", post}, {"thread_chat_id", kTalk}, {"message_thread_id", root}}});
        QJsonArray scheduled;
        // Local time, so a view that formats the date in local time shows 07:05 whatever the time
        // zone of the machine.
        const QDateTime when(QDate(2027, 3, 4), QTime(7, 5));
        for (const auto &[id, body] :
             {std::pair{qint64(9) << 20, QStringLiteral("Happy birthday!")}, std::pair{qint64(10) << 20, QString()}}) {
            scheduledIds << id;
            scheduled.append(
                td::obj("message",
                        {{"id", id},
                         {"sender_id", td::senderUser(world::kMe)},
                         {"chat_id", kPeer},
                         {"is_outgoing", true},
                         {"date", kStart},
                         {"scheduling_state",
                          td::obj("messageSchedulingStateSendAtDate", {{"send_date", when.toSecsSinceEpoch()}})},
                         {"content", text(body)}}));
        }
        // JSON object keys are strings, hence the chat id is written as text.
        w.insert("scheduled_messages", QJsonObject{{QString::number(kPeer), scheduled}});
        return w;
    }

    // The request's field as a number.
    static qint64 num(const FakeTdRequest &r, const char *name)
    {
        // Going through QVariant accepts both a JSON number and a number written as a string. A
        // missing field gives 0.
        return r.request.value(QLatin1StringView(name)).toVariant().toLongLong();
    }
};
