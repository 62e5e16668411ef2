// The chat picker: its rows, search, forward switches, contacts and picking.
#include "conversation_fixture.h"

#include "chat/conversation/chat_picker_model.h"
#include "chats/chat_list_view_model.h"

namespace {

// Checks the chat picker at two levels: the static filter and the forward switches on hand-made
// values, then a whole model served by the fixture's scripted TDLib client. The helpers build
// chats, contacts and JSON answers, and reduce entries to their titles so that an expected order
// is one list comparison. The model tests script their answers before start(), because starting
// begins the contact load. Signal spies are attached before the pick or cancel they watch, since a
// spy records only what is emitted after it exists.
ChatSummaryPtr chat(qint64 id, QString title, ChatKind kind, QString last = {}, std::optional<qint64> user = {})
{
    auto c = std::make_shared<ChatSummary>(id, user, nullptr);
    c->title = std::move(title);
    c->kind = kind;
    c->lastMessageText = std::move(last);
    return c;
}

Contact contact(qint64 userId, QString name, std::optional<QString> username = {})
{
    Contact c;
    c.userId = userId;
    c.name = std::move(name);
    c.editableUsername = std::move(username);
    c.statusText = QStringLiteral("last seen recently");
    return c;
}

QStringList titles(const QList<ChatPickerEntry> &entries)
{
    QStringList out;
    for (const ChatPickerEntry &e : entries)
        out << e.title();
    return out;
}

QJsonObject user(qint64 id, const QString &first)
{
    return {{"@type", "user"},
            {"id", id},
            {"first_name", first},
            {"last_name", ""},
            {"status", QJsonObject{{"@type", "userStatusRecently"}}}};
}

QJsonObject err(int code, const QString &message) { return {{"@type", "error"}, {"code", code}, {"message", message}}; }

} // namespace

TEST(ChatPickerFilter, RowsOrderAndSearch)
{
    // The saved chat is titled "Me" and stands last in the input, yet the rows show it first as
    // "Saved Messages": filter() moves it and the entry replaces its title.
    auto saved = chat(1, "Me", ChatKind::privateChat, "note to self", 1);
    saved->isSavedMessages = true;
    // The last argument is the user id of a private chat. Dana's chat and the contact "Dana Cole"
    // share user 2, so that contact adds no row and the chat's own title is shown.
    const QList<ChatSummaryPtr> chats{chat(2, "Dana", ChatKind::privateChat, "see you at the lake", 2),
                                      chat(-3, "Hikers", ChatKind::group, "trail map"), saved};
    const QList<ChatSummaryPtr> archived{chat(-4, "Old News", ChatKind::channel, "archived post")};
    const QList<Contact> contacts{contact(2, "Dana Cole", "dana"), contact(9, "Zoe Park", "zoe_p"),
                                  contact(8, "Quinn", std::nullopt)};
    // Search ignores case and looks past the title. "LAKE" finds Dana by the last message, and "e"
    // finds Quinn only through the status text "last seen recently", as that contact has no
    // username and no "e" in the name.
    struct Case {
        const char *name;
        QString query;
        QStringList titles;
    } cases[] = {
        {"everything, Saved Messages first, contacts with a chat once",
         "",
         {"Saved Messages", "Dana", "Hikers", "Old News", "Zoe Park", "Quinn"}},
        {"spaces show everything", "   ", {"Saved Messages", "Dana", "Hikers", "Old News", "Zoe Park", "Quinn"}},
        {"word of the last message", "LAKE", {"Dana"}},
        {"username without @", "zoe_", {"Zoe Park"}},
        {"username with @", "@zoe", {"Zoe Park"}},
        {"Saved Messages stays first when it matches",
         "e",
         {"Saved Messages", "Dana", "Hikers", "Old News", "Zoe Park", "Quinn"}},
        {"a trailing space is kept", "old ", {"Old News"}},
        {"nothing", "xyz", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(titles(ChatPickerModel::filter(chats, archived, contacts, c.query)), c.titles);
    }
    const QList<ChatPickerEntry> all = ChatPickerModel::filter(chats, archived, contacts, {});
    // Row 2 is the group Hikers and row 1 the private chat with Dana; the kind of chat decides the
    // avatar's shape.
    EXPECT_TRUE(all[2].squareAvatar());
    EXPECT_FALSE(all[1].squareAvatar());
    // A contact row prefers the username, with "@" put before it. Quinn has none, so row 5 falls
    // back to the status text.
    EXPECT_EQ(all[4].subtitle(), "@zoe_p");
    EXPECT_EQ(all[5].subtitle(), "last seen recently");
}

TEST(ChatPickerFilter, ForwardSwitchesAreCoupled)
{
    ChatPickerModel picker;
    // The coupling works in one direction per switch. As sender, caption the steps give: true,
    // true; then false, false; then true, false; and the last call leaves true, false.
    picker.setRemoveCaption(true);
    EXPECT_TRUE(picker.removeSender()) << "no caption means a copy";
    picker.setRemoveSender(false);
    EXPECT_FALSE(picker.removeCaption());
    picker.setRemoveSender(true);
    EXPECT_FALSE(picker.removeCaption());
    picker.setRemoveCaption(false);
    EXPECT_TRUE(picker.removeSender());
    picker.dispose();
}

TEST_F(ConversationTest, ChatPickerOverTheWorld)
{
    ChatPickerModel picker(client.get());
    // The tester is attached before start(), so the row changes made while loading are checked
    // too; Fatal stops the test at the first broken model rule.
    QAbstractItemModelTester pickerTester(&picker, QAbstractItemModelTester::FailureReportingMode::Fatal);
    picker.start();
    ASSERT_TRUE(waitUntil([&] { return !picker.loadingContacts() && picker.rowCount() > 10; }));
    // Archived chats are waited for separately, because the contact flag and the row count say
    // nothing about them.
    ASSERT_TRUE(waitUntil([&] { return !picker.chatList()->archivedChatList().isEmpty(); }));
    settle();
    EXPECT_EQ(picker.entries().first().title(), "Saved Messages");
    EXPECT_TRUE(std::any_of(picker.entries().begin(), picker.entries().end(), [](const ChatPickerEntry &e) {
        return e.chat && e.chat->id == world::kOldNewsChat;
    })) << "archived chats are offered";
    // Every contact of the world has a chat: listed once, as the chat.
    EXPECT_EQ(std::count_if(picker.entries().begin(), picker.entries().end(),
                            [](const ChatPickerEntry &e) { return e.contact.has_value(); }),
              0);

    picker.setQuery("Dana");
    EXPECT_GE(picker.rowCount(), 1);
    EXPECT_EQ(picker.entries().first().title(), "Dana Cole");

    // Removing the sender leaves the caption switch off, so the picked options have exactly one of
    // the two set.
    picker.setRemoveSender(true);
    QSignalSpy picked(&picker, &ChatPickerModel::picked);
    picker.pick(0);
    ASSERT_EQ(picked.size(), 1);
    const auto result = picked.first().first().value<ChatPickerResult>();
    EXPECT_EQ(result.chat->id, world::kDanaChat);
    EXPECT_EQ(result.options, (ForwardOptions{false, true}));
    picker.pick(0);
    EXPECT_EQ(picked.size(), 1) << "a pick after closing is dropped";
}

TEST_F(ConversationTest, ChatPickerContacts)
{
    // 600 contacts, none with a chat; only the first 500 are read, then sorted by name.
    QJsonArray contactIds;
    for (int i = 0; i < 600; ++i)
        contactIds.append(900000 + i);
    // The ids start at 900000 so that these users can be told from the world's own in the request
    // log.
    fake.answer("getContacts", QJsonObject{{"@type", "users"}, {"total_count", 600}, {"user_ids", contactIds}});
    fake.respond("getUser", [](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        const qint64 id = r.value("user_id").toInteger();
        if (id == 900003)
            return QJsonObject{{"@type", "error"}, {"code", 400}, {"message", "USER_ID_INVALID"}};
        // The name follows id % 4, so 900000 is "bea900000" and 900001 is "Abe900001". Mixed case
        // matters: a case-sensitive sort would put "Cid" before "abby".
        const QString names[] = {"bea", "Abe", "Cid", "abby"};
        return user(id, names[id % 4] + QString::number(id));
    });
    fake.answer("createPrivateChat", err(400, "USER_PRIVACY_RESTRICTED"));
    ChatPickerModel picker(client.get());
    picker.setShowForwardOptions(false);
    picker.start();
    ASSERT_TRUE(waitUntil([&] { return !picker.loadingContacts(); }, 60000));
    const QList<FakeTdRequest> reads = sent("getUser");
    // Reads of the world's own users are filtered out of the count. One of the 500 reads, 900003,
    // is refused, which leaves 499 contacts.
    EXPECT_EQ(std::count_if(reads.begin(), reads.end(),
                            [](const FakeTdRequest &r) { return r.request.value("user_id").toInteger() >= 900000; }),
              500);
    ASSERT_EQ(picker.contacts().size(), 499) << "a contact that cannot be read is left out";
    EXPECT_TRUE(picker.contacts().first().name.startsWith("Abe") || picker.contacts().first().name.startsWith("abby"));
    for (int i = 1; i < picker.contacts().size(); ++i)
        EXPECT_LE(picker.contacts()[i - 1].name.toLower(), picker.contacts()[i].name.toLower());

    // A contact whose chat cannot be made cannot be picked; the picker stays open.
    picker.setQuery("bea900000");
    ASSERT_EQ(picker.rowCount(), 1);
    QSignalSpy picked(&picker, &ChatPickerModel::picked);
    picker.pick(0);
    settle();
    const QList<FakeTdRequest> creates = sent("createPrivateChat");
    // The request must have gone out; otherwise zero picks could also mean that the row was
    // ignored.
    EXPECT_TRUE(std::any_of(creates.begin(), creates.end(),
                            [](const FakeTdRequest &r) { return r.request.value("user_id").toInteger() == 900000; }));
    EXPECT_EQ(picked.size(), 0);
    picker.cancel();
}

TEST_F(ConversationTest, ChatPickerClosedBeforeContactsArrive)
{
    fake.answer("getContacts", QJsonObject{{"@type", "users"}, {"total_count", 1}, {"user_ids", QJsonArray{900001}}});
    // The delay keeps the contact list on its way while the picker is cancelled and destroyed.
    fake.delay("getContacts", 200);
    auto picker = std::make_unique<ChatPickerModel>(client.get());
    picker->start();
    QSignalSpy cancelled(picker.get(), &ChatPickerModel::cancelled);
    picker->cancel();
    EXPECT_EQ(cancelled.size(), 1);
    picker.reset();
    settle();
    // The condition is never true, so this waits the full 300 ms, longer than the 200 ms delay.
    // Without it the loop below could run before the late answer had a chance to start any reads.
    waitUntil([] { return false; }, 300);
    for (const FakeTdRequest &r : sent("getUser"))
        EXPECT_NE(r.request.value("user_id").toInteger(), 900001) << "the load went on after closing";
}
