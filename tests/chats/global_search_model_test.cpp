// The global search model against scripted answers.
#include "chat_list_fixture.h"

#include "chats/global_search_model.h"
#include "support/decoy_lock.h"

using namespace tdjson;

namespace {

// With no ids this is still a successful answer that found nothing, not an error.
QJsonObject chatsAnswer(std::initializer_list<qint64> ids)
{
    QJsonArray a;
    for (qint64 id : ids)
        a << id;
    return QJsonObject{{"@type", "chats"}, {"total_count", a.size()}, {"chat_ids", a}};
}

// Three private chats belong to users 11 to 13. User 14 is known but has no chat, so it can only
// turn up as a contact. Contact and public searches find nothing by default; a test that needs
// hits scripts its own answer over these.
class GlobalSearchTest : public ChatListTest {
protected:
    void SetUp() override
    {
        ChatListTest::SetUp();
        world.add(chat(1, "Ann", privateType(11), {}));
        world.add(chat(2, "Bob", privateType(12), {}));
        world.add(chat(3, "Cid", privateType(13), {}));
        world.users.insert(11, user(11, "Ann"));
        world.users.insert(14, user(14, "Dee"));
        installWorld();
        fake.answer("searchContacts", QJsonObject{{"@type", "users"}, {"total_count", 0}, {"user_ids", QJsonArray{}}});
        fake.answer("searchPublicChats", chatsAnswer({}));
        // The lookup of an exact username fails by default, so a query shaped like a username adds
        // no hit of its own.
        fake.answer("searchPublicChat",
                    QJsonObject{{"@type", "error"}, {"code", 400}, {"message", "USERNAME_NOT_OCCUPIED"}});
        // Created last, when the client exists and the default answers are in place.
        search = std::make_unique<GlobalSearchModel>(client.get());
    }

    // Flattens the hits into one list of numbers that shows order and kind together: a hit with a
    // chat gives the chat id, a contact without one gives its negated user id. User 14 reads as
    // -14.
    QList<qint64> chatHits() const
    {
        QList<qint64> out;
        for (const SearchHit &h : search->resultsFor(GlobalSearchModel::Chats))
            out << (h.chatSummary ? h.chatSummary->id : -h.userId.value_or(0));
        return out;
    }

    std::unique_ptr<GlobalSearchModel> search;
};

} // namespace

TEST_F(GlobalSearchTest, OnlyTheLatestQueryIsShown)
{
    // Requests now wait in held, which lets the test pick the order of the replies.
    hold("searchChats");
    search->search("a", GlobalSearchModel::Chats);
    search->search("ab", GlobalSearchModel::Chats);
    // The spaces around the query are trimmed before it is stored and sent; the reply table below
    // relies on that by looking up "abc".
    search->search(" abc ", GlobalSearchModel::Chats);
    ASSERT_TRUE(waitUntil([&] { return held.size() == 3; }));
    EXPECT_EQ(search->query(), "abc");
    // The answers come back newest first.
    const QMap<QString, qint64> answerFor{{"a", 1}, {"ab", 2}, {"abc", 3}};
    // Going down from index 2 makes the outdated replies arrive last. A model that simply kept the
    // latest arrival would end up showing chat 1.
    for (int i = 2; i >= 0; --i) {
        const QJsonObject r = held.at(i);
        QJsonObject reply = chatsAnswer({answerFor.value(r.value("query").toString())});
        // TDLib returns @extra unchanged with the answer, and that is how a reply finds its
        // request.
        reply.insert("@extra", r.value("@extra"));
        push(reply);
    }
    // Emptied so that the wait for one held request below counts only the search for "b".
    held.clear();
    ASSERT_TRUE(waitUntil([&] { return !search->isLoading(GlobalSearchModel::Chats); }));
    settle();
    EXPECT_EQ(chatHits(), QList<qint64>{3});
    EXPECT_EQ(search->results()->count(), 1);

    // Cleared while a search is on its way: the late answer is dropped.
    search->search("b", GlobalSearchModel::Chats);
    ASSERT_TRUE(waitUntil([&] { return held.size() == 1; }));
    // A blank query on the Chats tab shows the placeholder at once, while the request for "b" is
    // still unanswered.
    search->search("  ", GlobalSearchModel::Chats);
    EXPECT_EQ(search->resultsState(), "placeholder");
    release("searchChats", [](const QJsonObject &) { return chatsAnswer({2}); });
    settle();
    EXPECT_TRUE(chatHits().isEmpty());
    EXPECT_EQ(search->resultsState(), "placeholder");
}

TEST_F(GlobalSearchTest, ListsAContactOnceAndPublicChatsAfter)
{
    fake.answer("searchChats", chatsAnswer({1, 2}));
    fake.answer("searchContacts",
                QJsonObject{{"@type", "users"}, {"total_count", 2}, {"user_ids", QJsonArray{11, 14}}});
    // The answers overlap on purpose. Chat 2 is also among the found chats, and chat 3 comes from
    // both this list and the exact lookup. Contact 11 owns chat 1. What remains is 1 and 2, then
    // contact 14, then chat 3.
    fake.answer("searchPublicChats", chatsAnswer({2, 3}));
    fake.answer("searchPublicChat", QJsonObject{{"@type", "chat"}, {"id", 3}});
    search->search("@city_news", GlobalSearchModel::Chats);
    ASSERT_TRUE(waitUntil([&] { return !search->isLoading(GlobalSearchModel::Chats); }));
    // Ann's private chat was found, so Ann is not listed as a contact; chats are listed once.
    EXPECT_EQ(chatHits(), (QList<qint64>{1, 2, -14, 3}));
    // The leading @ is removed before the name is looked up.
    EXPECT_EQ(fake.requestsOf("searchPublicChat").at(0).request.value("username").toString(), "city_news");
    const SearchHit dee = search->resultsFor(GlobalSearchModel::Chats).at(2);
    EXPECT_EQ(dee.title, "Dee");

    // Opening the contact creates its private chat first.
    world.add(chat(14, "Dee", privateType(14), {}));
    QSignalSpy opened(search.get(), &GlobalSearchModel::chatOpened);
    // Rows count from 0, so this is Dee. The signal comes only after the answer with the new chat,
    // hence the wait.
    search->open(2);
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened.at(0).at(0).toLongLong(), 14);
    EXPECT_EQ(fake.requestsOf("createPrivateChat").size(), 1);
}

TEST_F(GlobalSearchTest, MessageTabsJoinBothListsOnceNewestFirst)
{
    // The main list and the archive are searched by separate requests, told apart by chat_list.
    // Message 10 of chat 1 is in both answers and must be merged into one hit. By date, 300, 200,
    // 100, the chats come out as 2, 3, 1. The empty next_offset says there are no further pages.
    fake.respond("searchMessages", [](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        QJsonArray messages{message(1, 10, "old in both", 100), message(2, 20, "newer", 300)};
        if (r.value("chat_list").toObject().value("@type") == "chatListArchive")
            messages = QJsonArray{message(1, 10, "old in both", 100), message(3, 30, "archived\nline", 200)};
        return QJsonObject{
            {"@type", "foundMessages"}, {"total_count", messages.size()}, {"messages", messages}, {"next_offset", ""}};
    });
    // Message tabs search with an empty query too.
    search->search("", GlobalSearchModel::Media);
    ASSERT_TRUE(waitUntil([&] { return !search->isLoading(GlobalSearchModel::Media); }));
    const QList<SearchHit> hits = search->resultsFor(GlobalSearchModel::Media);
    ASSERT_EQ(hits.size(), 3);
    EXPECT_EQ(hits.at(0).chatId, 2);
    EXPECT_EQ(hits.at(1).chatId, 3);
    // The line break in the message becomes a space, so the subtitle stays on one line.
    EXPECT_EQ(hits.at(1).subtitle, "Cid · archived line");
    EXPECT_EQ(hits.at(1).sourceTitle, "Cid");
    EXPECT_EQ(hits.at(2).chatId, 1);
    EXPECT_EQ(fake.requestsOf("searchMessages").at(0).request.value("filter").toObject().value("@type"),
              "searchMessagesFilterPhotoAndVideo");
    EXPECT_EQ(fake.requestsOf("searchMessages").at(0).request.value("limit").toInt(), 60);
    QSignalSpy opened(search.get(), &GlobalSearchModel::messageOpened);
    // A message hit already knows its chat and message, so the signal is expected before open
    // returns, without a wait.
    search->open(1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.at(0).at(1).toLongLong(), 30);
    EXPECT_EQ(opened.at(0).at(2).toString(), "Cid");
}

TEST_F(GlobalSearchTest, TheOwnChatIsListedAsSavedMessages)
{
    // Chat 5 is the signed-in user's own chat; chat 1 is someone else's.
    world.meUserId = 15;
    // The own chat is recognised by its user, 15, matching the signed-in user. Its stored title
    // "Me" must give way to "Saved Messages".
    world.add(chat(5, "Me", privateType(15), {}));
    fake.answer("searchChats", chatsAnswer({5, 1}));
    search->search("me", GlobalSearchModel::Chats);
    ASSERT_TRUE(waitUntil([&] { return !search->isLoading(GlobalSearchModel::Chats); }));
    const QList<SearchHit> chats = search->resultsFor(GlobalSearchModel::Chats);
    ASSERT_EQ(chats.size(), 2);
    EXPECT_EQ(chats.at(0).title, "Saved Messages");
    EXPECT_TRUE(chats.at(0).chatSummary->isSavedMessages);
    EXPECT_EQ(chats.at(1).title, "Ann");
    EXPECT_FALSE(chats.at(1).chatSummary->isSavedMessages);

    // A message found there names its chat the same way.
    fake.respond("searchMessages", [](int, const QJsonObject &) -> std::optional<QJsonObject> {
        const QJsonArray messages{message(5, 50, "note to self", 300), message(1, 10, "hi", 200)};
        return QJsonObject{{"@type", "foundMessages"}, {"total_count", 2}, {"messages", messages}, {"next_offset", ""}};
    });
    search->search("", GlobalSearchModel::Media);
    ASSERT_TRUE(waitUntil([&] { return !search->isLoading(GlobalSearchModel::Media); }));
    const QList<SearchHit> messages = search->resultsFor(GlobalSearchModel::Media);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.at(0).sourceTitle, "Saved Messages");
    EXPECT_EQ(messages.at(1).sourceTitle, "Ann");
    // The own user is asked once.
    EXPECT_EQ(fake.requestsOf("getMe").size(), 1);
}

TEST(GlobalSearchRulesTest, UsernamesSizesAndHighlights)
{
    // A link is found even inside other text, but a bare query must be a username as a whole. "ab"
    // is too short, and 26 letters plus 7 digits make 33 characters, one over Telegram's limit of
    // 32. A space or a letter such as ñ also rules a name out.
    const struct {
        const char *query;
        std::optional<QString> name;
    } names[] = {
        {"@city_news", "city_news"},
        {"https://t.me/city_news", "city_news"},
        {"see telegram.me/@city_news", "city_news"},
        {"ab", std::nullopt},
        {"abcdefghijklmnopqrstuvwxyz0123456", std::nullopt},
        {"city news", std::nullopt},
        {"  mañana ", std::nullopt},
    };
    for (const auto &c : names)
        EXPECT_EQ(GlobalSearchModel::usernameOf(QString::fromUtf8(c.query)), c.name) << c.query;
    // Units step by 1024: 1572864 is 1.5 × 1024 × 1024. A whole number drops its decimals, and
    // sizes under 1024 stay in bytes.
    EXPECT_EQ(GlobalSearchModel::fileSize(1572864), "1.5 MB");
    EXPECT_EQ(GlobalSearchModel::fileSize(2048), "2 KB");
    EXPECT_EQ(GlobalSearchModel::fileSize(900), "900 B");

    auto voice = std::make_shared<ChatMessage>(5, 100, 7, false, QString());
    // 75 seconds are shown as 1:15.
    voice->voice = MessageVoice{std::nullopt, 75};
    const SearchHit hit = GlobalSearchModel::messageHit(voice, 5, "Family", std::nullopt);
    EXPECT_EQ(hit.subtitle, "1:15 · Family");
    EXPECT_EQ(hit.icon, "mic");
    auto file = std::make_shared<ChatMessage>(5, 100, 8, false, QString("report"));
    file->document = MessageDocument{"report.pdf", 2048, std::nullopt, false};
    // The file name is preferred to the message text "report" as the title. With an empty chat
    // title the subtitle is the size alone, without the separator.
    EXPECT_EQ(GlobalSearchModel::messageHit(file, 5, "", std::nullopt).title, "report.pdf");
    EXPECT_EQ(GlobalSearchModel::messageHit(file, 5, "", std::nullopt).subtitle, "2 KB");

    // Highlight: from none, down starts at the top and up at the bottom; clamped.
    EXPECT_EQ(GlobalSearchModel::movedHighlight(-1, 1, 4), 0);
    EXPECT_EQ(GlobalSearchModel::movedHighlight(-1, -1, 4), 3);
    EXPECT_EQ(GlobalSearchModel::movedHighlight(3, 1, 4), 3);
    // With no rows there is nothing to highlight, so the result is -1 whatever the step.
    EXPECT_EQ(GlobalSearchModel::movedHighlight(0, 1, 0), -1);
    // Index 5 is past the end of two rows and falls back to the last one, 1.
    EXPECT_EQ(GlobalSearchModel::clampedHighlight(5, 2), 1);
    EXPECT_EQ(GlobalSearchModel::clampedHighlight(1, 0), -1);

    // A 10,000-character query names no username and is searched as it is.
    EXPECT_FALSE(GlobalSearchModel::usernameOf(QString(10000, u'a')));
}

TEST_F(GlobalSearchTest, TheDecoyStateFindsNothing)
{
    fake.answer("searchChats", chatsAnswer({1, 2}));
    search->search("a", GlobalSearchModel::Chats);
    ASSERT_TRUE(waitUntil([&] { return !search->isLoading(GlobalSearchModel::Chats); }));
    // Without hits at this point, the count of 0 in the decoy state would prove nothing.
    ASSERT_GT(search->results()->count(), 0);
    DecoyLock decoy;
    // The lock is not handed to the model, and no wait follows: the hits already on show must be
    // gone as soon as enter returns.
    decoy.enter();
    EXPECT_EQ(search->results()->count(), 0);
    EXPECT_EQ(search->resultsState(), "empty");
    // The scripted answer still holds chats 1 and 2, so a new search must finish loading and yet
    // report "empty".
    search->search("b", GlobalSearchModel::Chats);
    ASSERT_TRUE(waitUntil([&] { return !search->isLoading(GlobalSearchModel::Chats); }));
    EXPECT_EQ(search->results()->count(), 0);
    EXPECT_EQ(search->resultsState(), "empty");
    decoy.leave();
    // Only the end of the "empty" state is checked here, not which hits are shown again.
    EXPECT_NE(search->resultsState(), "empty");
}
