// The rules of the feed's entries: merging a fresh page, album grouping, the like line, the
// nesting of comments and the media tiles.
#include "channels/channel_feed_model.h"
#include "channels/channel_post.h"
#include "channels/channel_post_list_model.h"
#include "l10n/app_strings.h"

#include <gtest/gtest.h>

namespace {

// Checks the rules behind the feed on hand-built posts, without a client or the scripted world.
// The helpers build a channel, its messages and posts; the tests pass them to the static functions
// of ChannelPosts, ChannelPostListModel and ChannelFeedModel and compare the outcome with values
// worked out by hand. Posts and messages are shared pointers, so a rule may also write into the
// objects it is given, and the merge test relies on that.
ChatSummaryPtr channel(qint64 id = -100, const QString &title = QStringLiteral("Hills"))
{
    auto chat = std::make_shared<ChatSummary>(id, std::nullopt, nullptr);
    chat->title = title;
    chat->kind = ChatKind::channel;
    return chat;
}

// The chat id is fixed at -100 to match the default of channel(). Mind the order: this helper
// takes the id before the date, the ChatMessage constructor the date before the id.
ChatMessagePtr message(qint64 id, qint64 date, ChatMessageFields f = {}, const QString &text = QStringLiteral("t"))
{
    return std::make_shared<ChatMessage>(-100, date, id, false, text, std::move(f));
}

// The image file has the message's id and the video file the next number, so messages that include
// videos need ids at least 2 apart to keep their files distinct.
ChatMessagePtr photo(qint64 id, qint64 date, qint64 album, bool video = false)
{
    ChatMessageFields f;
    f.contentType = video ? QStringLiteral("messageVideo") : QStringLiteral("messagePhoto");
    f.image = TdFileRef{id};
    if (video)
        f.video = TdFileRef{id + 1};
    f.mediaAlbumId = album;
    f.imageWidth = qint64(800);
    f.imageHeight = qint64(600);
    return message(id, date, std::move(f), QStringLiteral("[Image]"));
}

ChannelPostPtr post(const ChatSummaryPtr &chat, const ChatMessagePtr &m)
{
    return std::make_shared<ChannelPost>(chat, m);
}

// An album yields one id, that of the message standing for it; its other messages do not show
// here.
QList<qint64> ids(const QList<ChannelPostPtr> &posts)
{
    QList<qint64> out;
    for (const ChannelPostPtr &p : posts)
        out << p->message->id;
    return out;
}

} // namespace

TEST(ChannelPostRules, AMergeKeepsWhatStillHoldsAndRemovesNothing)
{
    const ChatSummaryPtr c = channel();
    // Builds post 1 with nothing but the reaction count open, so that two results differ in that
    // alone. The sender is a user and not the channel, which lets the author name carry over.
    const auto react = [](int count) {
        ChatMessageFields f;
        f.senderId = qint64(100002);
        f.commentCount = 2;
        f.lastCommentMessageId = qint64(9);
        auto m = message(1, 100, f);
        m->reactions = {MessageReaction{QStringLiteral("👍"), 0, count, false}};
        return m;
    };
    const ChannelPostPtr old = post(c, react(3));
    // These five values stand for what was loaded after the page itself; a fresh page comes
    // without them.
    old->threadTarget = ChannelPostThreadTarget{-200, 7};
    old->authorName = QStringLiteral("Dana");
    old->likeNames = QStringList{QStringLiteral("Eli")};
    old->comments = QList<ChannelPostComment>{ChannelPostComment{}};
    old->message->replyToText = QStringLiteral("quoted");
    const ChannelPostPtr kept = post(c, message(2, 50));

    // Same counts: everything carries over; other posts of the channel stay.
    const ChannelPostPtr same = post(c, react(3));
    // The fresh post 1 replaces the old one, while post 2, which the page does not mention, stays.
    // The order is by date, newest first: 100, then 50.
    const QList<ChannelPostPtr> merged = ChannelPosts::merge({old, kept}, {same});
    EXPECT_EQ(ids(merged), (QList<qint64>{1, 2}));
    EXPECT_EQ(same->threadTarget, old->threadTarget);
    EXPECT_EQ(same->authorName, QStringLiteral("Dana"));
    EXPECT_EQ(same->likeNames, QStringList{QStringLiteral("Eli")});
    EXPECT_TRUE(same->comments.has_value());
    EXPECT_EQ(same->message->replyToText.value_or(QString()), QStringLiteral("quoted"));

    // Another reaction total drops the like names; another comment count the comments.
    const ChannelPostPtr liked = post(c, react(4));
    // The returned list is not needed: merge writes the carried values into the fresh post itself.
    // The total goes from 3 to 4 while the comment count stays 2, so just the names are dropped.
    ChannelPosts::merge({old}, {liked});
    EXPECT_FALSE(liked->likeNames.has_value());
    EXPECT_TRUE(liked->comments.has_value());
    ChatMessageFields more;
    more.senderId = qint64(100002);
    more.commentCount = 3;
    more.lastCommentMessageId = qint64(9);
    auto m = message(1, 100, more);
    // With the old reactions copied the total stays 3, which leaves the comment count, now 3
    // instead of 2, as the one difference that matters.
    m->reactions = old->message->reactions;
    const ChannelPostPtr commented = post(c, m);
    ChannelPosts::merge({old}, {commented});
    EXPECT_FALSE(commented->comments.has_value());
    EXPECT_TRUE(commented->likeNames.has_value());

    // A post signed by the channel itself shows no author.
    ChatMessageFields self;
    // A sender equal to the chat's id means that the channel signed the post, so the old name
    // "Dana" must not come back although the message id is the same.
    self.senderId = c->id;
    const ChannelPostPtr own = post(c, message(1, 100, self));
    ChannelPosts::merge({old}, {own});
    EXPECT_FALSE(own->authorName.has_value());
}

TEST(ChannelPostRules, AnAlbumStandsAtItsNewestPostWithItsMessagesOldestFirst)
{
    const ChatSummaryPtr c = channel();
    ChatMessageFields doc;
    doc.contentType = QStringLiteral("messageDocument");
    doc.document = MessageDocument{QStringLiteral("a.pdf")};
    // The same album id as the photos below, yet the document must stay an entry of its own: the
    // type counts as well as the album id.
    doc.mediaAlbumId = 5;
    // Newest first as the timeline has them: text 40, album (30, 30, 10), text 20, a document.
    const QList<ChannelPostPtr> input{post(c, message(9, 40)),        post(c, photo(4, 30, 5)),
                                      post(c, photo(3, 30, 5)),       post(c, message(8, 20)),
                                      post(c, photo(1, 10, 5, true)), post(c, message(7, 5, doc))};
    const QList<ChannelPostPtr> out = ChannelPosts::groupAlbums(input);
    // The album takes the place of its latest date, 30, between the texts of 40 and 20, even
    // though its oldest message is from 10. ASSERT, because out.at(1) is read next.
    ASSERT_EQ(ids(out), (QList<qint64>{9, 3, 8, 7}));
    // Of the equal latest dates the smaller id represents the album.
    QList<qint64> album;
    for (const ChatMessagePtr &m : out.at(1)->messages)
        album << m->id;
    // Sorted by date and then by id: 1 has date 10, while 3 and 4 share 30. The input had them as
    // 4, 3, 1.
    EXPECT_EQ(album, (QList<qint64>{1, 3, 4}));
    // The double dash is the separator followed by the minus sign of chat -100; 3 is the message
    // standing for the album.
    EXPECT_EQ(ChannelPosts::postKey(*out.at(1)), QStringLiteral("post--100-3"));

    // The timeline keeps 500 entries at most.
    QList<ChannelPostPtr> many;
    // Built oldest first, with id 600 as the newest. Since 600 comes out on top below, the
    // timeline sorts before it cuts; cutting the first 500 as given would have lost it.
    for (int i = 0; i < 600; ++i)
        many << post(c, message(i + 1, i));
    const QList<ChannelPostPtr> timeline = ChannelPosts::timeline({many});
    ASSERT_EQ(timeline.size(), 500);
    EXPECT_EQ(timeline.first()->message->id, 600);
}

TEST(ChannelPostRules, TheLikeLine)
{
    const struct {
        qint64 total;
        // No value means that the names are not loaded, an empty list that nobody is named; both
        // fall back to the bare count. A total of 0 gives no line even if there is a name.
        std::optional<QStringList> names;
        QString key;
    } cases[] = {
        {0, QStringList{QStringLiteral("A")}, QString()},
        {5, QStringList{QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("momentsLikedByListWithOthers")},
        {2, QStringList{QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("momentsUserLiked")},
        {4, QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")},
         QStringLiteral("momentsLikedByListWithOthers")},
        {3, std::nullopt, QStringLiteral("momentsLikedByCount")},
        {3, QStringList{}, QStringLiteral("momentsLikedByCount")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.total);
        // At most three names are shown. With four names and a total of 4 one person is left over,
        // hence the form with others; with two names and a total of 2 everyone is named.
        const QString joined
            = c.names ? c.names->mid(0, 3).join(AppStrings::t(QStringLiteral("listSeparator"))) : QString();
        const QString expected = c.key.isEmpty()
            ? QString()
            : AppStrings::t(
                c.key,
                {{QStringLiteral("value1"), c.names && !c.names->isEmpty() ? joined : QString::number(c.total)},
                 {QStringLiteral("value2"), QString::number(c.total)}});
        EXPECT_EQ(ChannelPosts::likeText(c.total, c.names), expected);
    }
    // Checks the cut directly, as the expected text above is built with the same limit of three.
    EXPECT_FALSE(ChannelPosts::likeText(4, QStringList{"A", "B", "C", "D"}).contains(QStringLiteral("D")));
}

TEST(ChannelPostRules, CommentsNestUnderTheirRoots)
{
    // The date equals the id, so ordering by either gives the same result.
    const auto comment = [](qint64 id, std::optional<qint64> to, const char *author) {
        ChannelPostComment c;
        c.messageId = id;
        c.replyToMessageId = to;
        c.authorName = QString::fromLatin1(author);
        c.date = id;
        return c;
    };
    // 1 answers the post, 2 the thread's root, 3 a message outside the loaded ones; 4 answers
    // 1, 5 answers 4; 6 and 7 answer each other.
    const QList<ChannelPostComment> comments{comment(1, 100, "A"), comment(2, 50, "R"),          comment(3, 999, "O"),
                                             comment(4, 1, "B"),   comment(5, 4, "C"),           comment(6, 7, "X"),
                                             comment(7, 6, "Y"),   comment(8, std::nullopt, "N")};
    // 100 is the post and 50 the thread's root; answers to either are top-level comments, as are
    // 3, whose target is not loaded, and 8, which has none. 5 leads through 4 to 1 and so stands
    // under A. 6 and 7 lead only to each other, reach no root and are left out.
    const QList<ChannelPosts::CommentRow> rows = ChannelPosts::commentThread(comments, 100, 50);
    QStringList shown;
    for (const ChannelPosts::CommentRow &r : rows)
        shown << QStringLiteral("%1%2%3").arg(r.isReply ? "  " : "", r.comment.authorName,
                                              r.answers.isEmpty() ? QString() : u'>' + r.answers);
    // Nesting is one level deep: C is indented like B. Only C names whom it answers, because B
    // answers the root it stands under.
    EXPECT_EQ(shown, (QStringList{"A", "  B", "  C>B", "R", "O", "N"}));
}

TEST(ChannelPostRules, TwelvePhotosShowNineTilesAndOpenTheViewerOverAllPhotos)
{
    const ChatSummaryPtr c = channel();
    QList<ChatMessagePtr> messages;
    // Ids run 10, 12, up to 32 and dates rise with them; the second message, id 12, is the video.
    for (int i = 0; i < 12; ++i)
        messages << photo(10 + i * 2, 100 + i, 77, i == 1);
    auto entry = std::make_shared<ChannelPost>(c, messages.last());
    entry->messages = messages;
    const QList<ChannelPostListModel::Tile> tiles = ChannelPostListModel::tiles(*entry, 400);
    ASSERT_EQ(tiles.size(), 9);
    // The last tile stands for what does not fit: 12 - 9 = 3.
    EXPECT_EQ(tiles.last().extra, 3);
    EXPECT_EQ(tiles.first().extra, 0);
    // Half a point of tolerance over the width of 400 absorbs rounding.
    for (const auto &t : tiles)
        EXPECT_LE(t.cell.right(), 400.5);

    // A photo opens the viewer over the 11 photos, the video is left out; the video tile plays.
    struct Rows : ChannelPostListModel {
        // The using declaration below makes publish callable from the test, so that rows can be
        // set without a feed.
        Rows() : ChannelPostListModel(nullptr) {}
        using ChannelPostListModel::publish;
    } rows;
    rows.setMediaWidth(400);
    rows.publish({entry});
    const QVariantMap image = rows.mediaTarget(0, 2);
    ASSERT_EQ(image.value("kind").toString(), QStringLiteral("images"));
    const QVariantList args = image.value("arguments").toList();
    // 12 messages less the video. The viewer gets the photos behind the ninth tile as well.
    EXPECT_EQ(args.at(1).toList().size(), 11);
    EXPECT_EQ(args.at(2).toInt(), 1); // the third message is the second photo
    const QVariantMap video = rows.mediaTarget(0, 1);
    EXPECT_EQ(video.value("kind").toString(), QStringLiteral("video"));
    // 10 + 1 * 2 = 12, the number of the second message, and not 13, its video file.
    EXPECT_EQ(video.value("arguments").toList().at(1).toLongLong(), 12);
}

TEST(ChannelPostRules, ARowAnsweredHighUpMovesDownToTheReplyBar)
{
    // Window 600 high: the bar's top line is at 508, the row ends 6 under it.
    const struct {
        // First case: the row has to sink by 508 - 300 + 6 = 214, so the offset falls from 400 to
        // 186. Second: 100 - 214 would be negative and is held at 0. Fourth: held at 0 as well,
        // but that is a move of just 0.5, so the offset is left alone.
        double offset, rowBottom, expected;
    } cases[] = {
        {400, 300, 400 - (508 - 300 + 6)}, // moves down by the gap
        {100, 300, 0}, // at most to the start of the list
        {400, 520, 400}, // already below the line: stays
        {0.5, 300, 0.5}, // less than a point to go: stays
    };
    // A smaller offset moves the content down. 600 is the window's height and 0 the lowest offset
    // allowed.
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(ChannelFeedModel::replyScrollTarget(c.offset, c.rowBottom, 600, 0, 5000), c.expected)
            << c.offset << " " << c.rowBottom;
}
