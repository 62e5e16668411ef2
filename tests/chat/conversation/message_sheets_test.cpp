// The search bar's model, the replies sheet, the pinned messages and the scheduled
// messages over the scripted world.
#include "chat/conversation/chat_search_model.h"
#include "chat/conversation/pinned_messages_model.h"
#include "chat/conversation/replies_sheet_model.h"
#include "chat/conversation/scheduled_messages_model.h"
#include "l10n/app_strings.h"
#include "message_sheets_fixture.h"
#include "tdlib/account_session.h"

#include <QRegularExpression>

namespace {

// Looks the expected wording up by key in the app's own table, so an assertion names the key it
// means instead of copying the translated text.
QString t(const char *key) { return AppStrings::t(QString::fromLatin1(key)); }

// Reads the ids in row order, so one comparison with a list checks both which messages are shown
// and how they are sorted. Each row must carry a message, because the pointer is followed without
// a check.
QList<qint64> idsOf(const MessageSheetList &list)
{
    QList<qint64> ids;
    for (const MessageSheetRow &r : list.rows())
        ids << r.message->id;
    return ids;
}

// Takes a pointer to member, so the same loop serves the text, name and subtitle checks. Only
// QString fields of a row fit; results come in row order.
QStringList column(const MessageSheetList &list, QString MessageSheetRow::*field)
{
    QStringList out;
    for (const MessageSheetRow &r : list.rows())
        out << r.*field;
    return out;
}

} // namespace

TEST(SheetTexts, TextsCaptionsAndBoxes)
{
    const QString placeholder = AppStrings::t(QStringLiteral("chatSearchMessageResultLabel"));
    // A "\r\n" pair has to become one space, not two.
    EXPECT_EQ(SheetTexts::oneLine(QStringLiteral("one\ntwo\r\nthree")), "one two three");
    EXPECT_EQ(SheetTexts::oneLine(QStringLiteral(" \n ")), placeholder);
    EXPECT_EQ(SheetTexts::trimmedOrPlaceholder(QStringLiteral("  hi  ")), "hi");
    EXPECT_EQ(SheetTexts::trimmedOrPlaceholder(QString()), placeholder);

    // What counts is how the trimmed caption begins and ends: "[a] and [b]" is dropped although no
    // single pair of brackets encloses it, while "[draft" has no closing bracket and is kept. A
    // line break inside a real caption turns into a space.
    const std::pair<const char *, const char *> captions[]
        = {{"", ""}, {"  [Photo] ", ""}, {"[a] and [b]", ""}, {"Summit\nview", "Summit view"}, {"[draft", "[draft"}};
    for (const auto &[in, out] : captions)
        EXPECT_EQ(SheetTexts::caption(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;

    // Width and height are optional so that a missing size can be told from a zero one; both must
    // lead to the same default box.
    struct Box {
        std::optional<qint64> w, h;
        QSize box;
    };
    // The limits are 320 wide and 360 high, with the proportions kept. 1000x500 is scaled by 0.32
    // to 320x160, and 500x1000 by 0.36 to 180x360. A missing or zero width gives no ratio to scale
    // by, so 320x220 is used. 320x360 sits exactly on both limits and stays unchanged.
    const Box boxes[] = {{1000, 500, {320, 160}},
                         {500, 1000, {180, 360}},
                         {std::nullopt, 500, {320, 220}},
                         {0, 500, {320, 220}},
                         {320, 360, {320, 360}}};
    for (const Box &b : boxes)
        EXPECT_EQ(SheetTexts::mediaBox(b.w, b.h), b.box) << b.w.value_or(-1) << "x" << b.h.value_or(-1);

    // The date is built in local time and turned into seconds, so the label must convert back in
    // the same zone. The minute 9 has to be padded to "09".
    EXPECT_EQ(SheetTexts::scheduleLabel(QDateTime(QDate(2027, 12, 31), QTime(23, 9)).toSecsSinceEpoch()),
              "12-31 23:09");
}

// ---- Search

class ChatSearchTest : public MessageSheetsTest {
protected:
    // The manual clock is installed before the search model exists, so the wait after a key press
    // runs on time that the tests move by hand. The chat has to be open before it is handed to the
    // search model.
    void SetUp() override
    {
        MessageSheetsTest::SetUp();
        Clock::setShared(&ManualClock::instance());
        open(kPeer);
        search = std::make_unique<ChatSearchModel>();
        search->setChat(model.get());
        // In fatal mode the tester aborts the run at the first inconsistent row signal. It is
        // attached before open() so that it sees the changes from the start.
        hitsTester = std::make_unique<QAbstractItemModelTester>(search->hits(),
                                                                QAbstractItemModelTester::FailureReportingMode::Fatal);
        search->open();
    }
    // Goes against the order of creation: the tester watches the hits, and the search model was
    // given a raw pointer to the chat model, so both go before the base class cleans up.
    void TearDown() override
    {
        hitsTester.reset();
        search.reset();
        MessageSheetsTest::TearDown();
    }
    // The text searches (the chat model also asks for its pinned messages).
    QList<FakeTdRequest> searches() const
    {
        QList<FakeTdRequest> out;
        for (const FakeTdRequest &r : sent("searchChatMessages")) {
            if (at(r.request, {"filter", "@type"}).toString() == "searchMessagesFilterEmpty")
                out << r;
        }
        return out;
    }
    void tick(int ms)
    {
        ManualClock::instance().advance(std::chrono::milliseconds(ms));
        settle();
    }
    // Declared before its tester, so that even plain member destruction, which runs in reverse,
    // removes the tester first.
    std::unique_ptr<ChatSearchModel> search;
    std::unique_ptr<QAbstractItemModelTester> hitsTester;
};

TEST_F(ChatSearchTest, TypingSendsOneRequestAfterTheLastKeyAndBlankSendsNone)
{
    // Before anything is typed the empty list shows the hint to type, not the notice that nothing
    // was found.
    EXPECT_EQ(search->emptyKey(), "chatSearchMessagePlaceholder");
    search->setQuery(QStringLiteral("ap"));
    // The second key comes 200 ms after the first and restarts the 350 ms wait. Counted from the
    // first key, the request would go out 150 ms into the next tick; counted from the last one it
    // is due at 550 ms, so at 549 ms nothing may have been sent and the final millisecond triggers
    // it.
    tick(200);
    search->setQuery(QStringLiteral("apple "));
    tick(349);
    EXPECT_TRUE(searches().isEmpty());
    tick(1);
    ASSERT_TRUE(waitUntil([&] { return !search->loading() && search->hits()->count() > 0; }));
    const QList<FakeTdRequest> requests = searches();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].request.value("query").toString(), "apple ") << "the query goes untrimmed";
    EXPECT_EQ(num(requests[0], "limit"), 50);
    EXPECT_EQ(requests[0].request.value("filter").toObject().value("@type").toString(), "searchMessagesFilterEmpty");

    search->setQuery(QStringLiteral("   "));
    // 400 ms is past the 350 ms wait, so a request for the blank query would have been sent by
    // now.
    tick(400);
    EXPECT_EQ(searches().size(), 1);
    EXPECT_EQ(search->hits()->count(), 0);
    EXPECT_EQ(search->emptyKey(), "chatSearchMessagePlaceholder");
}

TEST_F(ChatSearchTest, HitsAreSteppedNewestFirstAndEachStepAsksForTheJump)
{
    // Must be listening before the query is set: the first jump comes with the arrival of the
    // hits, not with a step.
    QSignalSpy jumps(search.get(), &ChatSearchModel::jumpRequested);
    search->setQuery(QStringLiteral("apple"));
    tick(350);
    ASSERT_TRUE(waitUntil([&] { return search->hits()->count() == 3; }));
    const QList<qint64> newestFirst{appleIds[2], appleIds[1], appleIds[0]};
    EXPECT_EQ(idsOf(*search->hits()), newestFirst);
    EXPECT_EQ(column(*search->hits(), &MessageSheetRow::text),
              (QStringList{"Green apple", "apple pie", "An apple a day"}));
    EXPECT_EQ(column(*search->hits(), &MessageSheetRow::name), (QStringList{"Dana", "Alex", "Dana"}))
        << "each hit names its sender, the own one included";
    EXPECT_EQ(search->currentIndex(), 0);
    // The index counts from 0 but the counter from 1, so index 0 of three hits reads as 1 of 3.
    EXPECT_EQ(search->counterText(), AppStrings::t("chatSearchHitCounter", {{"value1", "1"}, {"value2", "3"}}));

    // The index goes 0, 1, 2, stays at 2 on the third call, then returns to 1. With the jump to
    // the newest hit on arrival that makes four requests; the step past the end must not ask for
    // the same message again.
    search->goOlder();
    search->goOlder();
    search->goOlder(); // no older hit
    search->goNewer();
    QList<qint64> asked;
    for (const QList<QVariant> &call : jumps)
        asked << call.at(0).toLongLong();
    EXPECT_EQ(asked, (QList<qint64>{appleIds[2], appleIds[1], appleIds[0], appleIds[1]}));
    EXPECT_FALSE(search->canGoNewer() && search->currentIndex() == 0);

    search->setQuery(QStringLiteral("no such words"));
    tick(350);
    ASSERT_TRUE(waitUntil([&] { return !search->loading(); }));
    EXPECT_EQ(search->hits()->count(), 0);
    // The key differs from the one for a blank query, so the user can tell a search without hits
    // from a search not yet made.
    EXPECT_EQ(search->emptyKey(), "chatSearchNoMessagesFound");
}

TEST_F(ChatSearchTest, AnAnswerForAnEarlierQueryIsDropped)
{
    // Holds each search answer back long enough for the query to change while the first one is
    // under way.
    fake.delay("searchChatMessages", 150);
    search->setQuery(QStringLiteral("apple"));
    tick(350);
    ASSERT_EQ(searches().size(), 1);
    // The first answer is still on its way when the query changes.
    search->setQuery(QStringLiteral("Green"));
    // Starts after the query has changed and before events run again, so an insertion caused by
    // the late "apple" answer would be counted too.
    QSignalSpy inserts(search->hits(), &QAbstractItemModel::rowsInserted);
    tick(350);
    ASSERT_TRUE(waitUntil([&] { return search->hits()->count() > 0; }));
    // Gives any leftover answer the chance to arrive before the list is checked; otherwise a late
    // overwrite could go unnoticed.
    settle();
    EXPECT_EQ(idsOf(*search->hits()), QList<qint64>{appleIds[2]});
    EXPECT_EQ(inserts.count(), 1) << "the three hits of the earlier query never showed";

    // Cleared while a search runs: no spinner is left behind.
    search->setQuery(QStringLiteral("apple"));
    // Passes the typing wait so that the request is really out; its delayed answer keeps loading()
    // true on the next line.
    tick(350);
    EXPECT_TRUE(search->loading());
    search->setQuery(QString());
    EXPECT_FALSE(search->loading());
    // The condition never holds, so this is a plain wait of 300 ms, twice the delay of the answer.
    // The answer to the cleared query has then come in and must have left the list empty.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(search->hits()->count(), 0);
    EXPECT_EQ(search->emptyKey(), "chatSearchMessagePlaceholder");
}

// ---- Replies

class RepliesSheetTest : public MessageSheetsTest {
protected:
    // Returns as soon as loading has begun, so tests can still attach spies before the answers are
    // handled and then wait for loading() to turn false. Anything scripted on the fake for the
    // thread or its history has to be set before this call.
    RepliesSheetModel &sheetFor(qint64 messageId)
    {
        open(kNews);
        sheet = std::make_unique<RepliesSheetModel>();
        sheet->setChat(model.get());
        repliesTester = std::make_unique<QAbstractItemModelTester>(
            sheet->replies(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        sheet->openFor(messageId);
        return *sheet;
    }
    void TearDown() override
    {
        repliesTester.reset();
        sheet.reset();
        MessageSheetsTest::TearDown();
    }
    // Refuses sendMessage in the forms that match; the others get a sent message.
    void refuseSends(std::function<bool(const QJsonObject &)> refused)
    {
        // The predicate is captured by value because the handler runs long after refuseSends() has
        // returned. The error's code and message reappear in the toast that ReplyFormsTest
        // expects.
        fake.respond("sendMessage", [refused](int, const QJsonObject &r) -> std::optional<QJsonObject> {
            if (refused(r))
                return QJsonObject{{"@type", "error"}, {"code", 400}, {"message", "TOPIC_CLOSED"}};
            return QJsonObject{{"@type", "message"}, {"id", 77 << 20}, {"chat_id", r.value("chat_id")}};
        });
    }
    std::unique_ptr<RepliesSheetModel> sheet;
    std::unique_ptr<QAbstractItemModelTester> repliesTester;
};

// The channel's reply in the discussion group has the same id as the post in the channel:
// ids are per chat, so it is listed.
TEST_F(RepliesSheetTest, LoadsTheThreadOldestFirstWithoutRootPostOrServiceMessages)
{
    // Guards the premise of the test: only with equal ids would a root filter that compares ids
    // without the chat wrongly drop this reply.
    ASSERT_EQ(replyIds[1], post);
    RepliesSheetModel &s = sheetFor(post);
    // Attached after the sheet is opened but before events are processed, so it still catches the
    // one scroll that follows loading.
    QSignalSpy scrolled(&s, &RepliesSheetModel::scrollToEndRequested);
    ASSERT_TRUE(waitUntil([&] { return !s.loading(); }));
    EXPECT_FALSE(s.unavailable());
    EXPECT_EQ(idsOf(*s.replies()), replyIds);
    EXPECT_EQ(column(*s.replies(), &MessageSheetRow::name), (QStringList{"Eli", "Quiet", "Dana", "Dana"}));
    EXPECT_EQ(column(*s.replies(), &MessageSheetRow::text),
              (QStringList{"First", "From the channel: https://example.org/notes", "Second!",
                           t("chatSearchMessageResultLabel")}));
    EXPECT_EQ(scrolled.count(), 1);
    // The formatting stays on its letters once the blanks are trimmed.
    TelegramRichTextModel content;
    // The number is a row in the list, here the third reply.
    s.fillReplyText(2, &content);
    EXPECT_EQ(content.text(), "Second!");
    const QString html = content.segmentHtml(0, Qt::black, Qt::blue, Qt::gray, 15);
    // Entity offsets count from the start of the untrimmed text, so they have to move back by the
    // blanks cut off in front. Without that shift the bold span would not end right after "Second"
    // and leave the "!" plain.
    EXPECT_TRUE(html.contains(QRegularExpression(QStringLiteral("font-weight:700;[^>]*>Second</span>"))))
        << html.toStdString();
    // The same content object is filled again, so the bold text of the earlier reply must be fully
    // replaced by the placeholder.
    s.fillReplyText(3, &content);
    EXPECT_EQ(content.text(), t("chatSearchMessageResultLabel"));
    // The thread lives in the discussion group; the history is asked of the post.
    ASSERT_EQ(s.thread()->chatId, kTalk);
    const FakeTdRequest history = sent("getMessageThreadHistory").value(0);
    EXPECT_EQ(num(history, "chat_id"), kNews);
    EXPECT_EQ(num(history, "message_id"), post);
    EXPECT_EQ(num(history, "limit"), 100);
    // The repliers are known to the account's store: the sheet does not ask for them.
    for (const FakeTdRequest &r : sent("getUser"))
        EXPECT_TRUE(num(r, "user_id") != kPeer && num(r, "user_id") != kOther) << num(r, "user_id");
    EXPECT_EQ(s.emptyKey(), "");

    // Blanks are no reply.
    s.setText(QStringLiteral(" \n "));
    EXPECT_FALSE(s.canSend());
    // send() is called although canSend() is false: the check has to hold inside send() too, not
    // just in whatever enables a button.
    s.send();
    settle();
    EXPECT_TRUE(sent("sendMessage").isEmpty());
}

TEST_F(RepliesSheetTest, RepliesOfTheSameSecondStayOldestFirst)
{
    // TDLib answers newest first; three replies written within one second.
    QJsonArray messages;
    // The ids fall while the date is the same for all three, so sorting by date alone could leave
    // them newest first. Each text is the id shifted back by 20 bits, which makes the resulting
    // order readable as 901, 902, 903.
    for (const qint64 id : {qint64(903) << 20, qint64(902) << 20, qint64(901) << 20})
        messages.append(td::obj("message",
                                {{"id", id},
                                 {"chat_id", kTalk},
                                 {"sender_id", td::senderUser(kPeer)},
                                 {"date", kStart + 9000},
                                 {"content", td::textContent(td::formattedText(QString::number(id >> 20)))}}));
    fake.answer("getMessageThreadHistory", td::obj("messages", {{"total_count", 3}, {"messages", messages}}));
    RepliesSheetModel &s = sheetFor(post);
    ASSERT_TRUE(waitUntil([&] { return !s.loading(); }));
    EXPECT_EQ(column(*s.replies(), &MessageSheetRow::text), (QStringList{"901", "902", "903"}));
}

// One way the search for the thread can go. The script changes the fake's answers, and available
// tells whether the four replies or the unavailable notice should follow.
struct ThreadCase {
    const char *name;
    std::function<void(FakeTdControl &)> script;
    bool available;
};

class RepliesThreadTest : public RepliesSheetTest, public testing::WithParamInterface<ThreadCase> {};

TEST_P(RepliesThreadTest, FindingTheThread)
{
    // Runs before the sheet opens, since opening it sends the requests that the script is meant to
    // influence.
    GetParam().script(fake);
    RepliesSheetModel &s = sheetFor(post);
    ASSERT_TRUE(waitUntil([&] { return !s.loading(); }));
    EXPECT_EQ(s.unavailable(), !GetParam().available);
    EXPECT_EQ(s.emptyKey(), GetParam().available ? QString() : QStringLiteral("messageRepliesUnavailable"));
    EXPECT_EQ(s.replies()->count(), GetParam().available ? 4 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RepliesThreadTest,
    testing::Values(
        ThreadCase{"PropertiesFailThreadFound",
                   [](FakeTdControl &f) {
                       // Failing to learn the properties is not a refusal: the model goes on to
                       // ask for the thread and finds it.
                       f.answer("getMessageProperties", {{"@type", "error"}, {"code", 500}, {"message", "x"}});
                   },
                   true},
        ThreadCase{"NoThreadAllowed",
                   [](FakeTdControl &f) {
                       // Here the properties do arrive and say no, which is final, unlike the
                       // failed request in the case above.
                       f.answer("getMessageProperties",
                                QJsonObject{{"@type", "messageProperties"}, {"can_get_message_thread", false}});
                   },
                   false},
        ThreadCase{"ThreadIdZero",
                   [](FakeTdControl &f) {
                       // The request succeeds and even names a chat, but a thread id of 0 means
                       // that there is no thread.
                       f.answer("getMessageThread",
                                QJsonObject{{"@type", "messageThreadInfo"}, {"chat_id", 5}, {"message_thread_id", 0}});
                   },
                   false},
        ThreadCase{"HistoryFails",
                   [](FakeTdControl &f) {
                       // The thread itself is found; without its history the sheet still ends as
                       // unavailable rather than as an empty list of replies.
                       f.answer("getMessageThreadHistory", {{"@type", "error"}, {"code", 400}, {"message", "x"}});
                   },
                   false}),
    [](const testing::TestParamInfo<ThreadCase> &info) { return std::string(info.param.name); });

TEST_F(RepliesSheetTest, SendersThatCannotBeNamedFallBack)
{
    // Named from the account's store: a chat without a title is "Users"; a sender the store
    // does not know has no name of its own.
    AccountSession account(*client, client->activeClientId());
    account.ingest(td::obj("updateUser", {{"user", fake.world().user(kOther)}}), "updateUser");
    QJsonObject untitled = fake.world().chat(kQuietChannel);
    // Separates two kinds of missing name: a known chat with an empty title yields the fallback
    // text, whereas a sender the store has never heard of yields an empty result.
    untitled["title"] = "";
    account.ingest(td::obj("updateNewChat", {{"chat", untitled}}), "updateNewChat");
    const QString users = t("topicChatUsers");
    ASSERT_TRUE(knownSheetSender(account, kOther, users));
    EXPECT_EQ(knownSheetSender(account, kOther, users)->name, "Eli");
    ASSERT_TRUE(knownSheetSender(account, kQuietChannel, users));
    EXPECT_EQ(knownSheetSender(account, kQuietChannel, users)->name, users);
    // This session was only fed the other user and the quiet channel, so kPeer is unknown to it
    // and must not be given the fallback name.
    EXPECT_FALSE(knownSheetSender(account, kPeer, users));
}

TEST_F(RepliesSheetTest, APostWithoutThreadIsUnavailableAndSendsNothing)
{
    RepliesSheetModel &s = sheetFor(plainPost);
    ASSERT_TRUE(waitUntil([&] { return !s.loading(); }));
    EXPECT_TRUE(s.unavailable());
    s.setText(QStringLiteral("hello"));
    // The text is not blank, so it is the missing thread alone that blocks sending.
    EXPECT_FALSE(s.canSend());
    s.send();
    settle();
    EXPECT_TRUE(sent("sendMessage").isEmpty());
}

// One pattern of refusals: which requests TDLib turns down, how many sends that leads to, and
// whether the reply gets through in the end.
struct ReplyFormCase {
    const char *name;
    std::function<bool(const QJsonObject &)> refused;
    int requests;
    bool sentReply;
};

class ReplyFormsTest : public RepliesSheetTest, public testing::WithParamInterface<ReplyFormCase> {};

TEST_P(ReplyFormsTest, ReplyFormsAndTheirFallback)
{
    const ReplyFormCase &c = GetParam();
    RepliesSheetModel &s = sheetFor(post);
    ASSERT_TRUE(waitUntil([&] { return !s.loading(); }));
    // Set once the sheet has loaded; the handler is asked anew for each send, so it can turn down
    // the first form and accept the second.
    refuseSends(c.refused);
    QSignalSpy toasts(&s, &RepliesSheetModel::toastRequested);
    const qint64 before = model->messageById(post)->commentCount;
    // The outer blanks show the difference between the two texts: "Congrats" is what gets sent,
    // while the field keeps the text as typed if sending fails.
    s.setText(QStringLiteral("  Congrats  "));
    ASSERT_TRUE(s.canSend());
    s.send();
    // Waits for the sheet to be idle as well as for the count, because a successful send is
    // followed by a reload of the thread.
    ASSERT_TRUE(
        waitUntil([&] { return int(sent("sendMessage").size()) == c.requests && !s.sending() && !s.loading(); }));
    settle();
    const QList<FakeTdRequest> sends = sent("sendMessage");
    ASSERT_EQ(sends.size(), c.requests);
    for (const FakeTdRequest &r : sends) {
        EXPECT_EQ(num(r, "chat_id"), kTalk);
        EXPECT_EQ(at(r.request, {"input_message_content", "text", "text"}).toString(), "Congrats");
    }
    // The first attempt addresses the thread by its topic. Only when that is refused does a second
    // one go out, as a reply to the thread's root message, in the same discussion group.
    EXPECT_EQ(at(sends[0].request, {"topic_id", "message_thread_id"}).toVariant().toLongLong(), root);
    if (c.requests > 1) {
        EXPECT_EQ(at(sends[1].request, {"reply_to", "message_id"}).toVariant().toLongLong(), root);
    }
    // The counter under the post rises by one per delivered reply, not per request, so the case
    // with two sends also adds just 1.
    EXPECT_EQ(model->messageById(post)->commentCount, before + (c.sentReply ? 1 : 0));
    if (c.sentReply) {
        EXPECT_TRUE(toasts.isEmpty());
        EXPECT_EQ(s.text(), "");
        EXPECT_EQ(sent("getMessageThreadHistory").size(), 2) << "reloaded after sending";
    } else {
        // Both forms were refused, yet the user is told once: the first refusal only starts the
        // fallback.
        ASSERT_EQ(toasts.size(), 1);
        EXPECT_EQ(toasts[0].at(0).toString(),
                  AppStrings::t("momentsReplyFailed", {{"value1", "TDLib error 400: TOPIC_CLOSED"}}));
        EXPECT_EQ(s.text(), "  Congrats  ") << "the text stays for another try";
    }
}

// With nothing refused one request is enough. Refusing the form with a topic_id costs a second
// request that succeeds. Refusing both ends after two requests, with no third form tried.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyFormsTest,
    testing::Values(ReplyFormCase{"ThreadFormTaken", [](const QJsonObject &) { return false; }, 1, true},
                    ReplyFormCase{"ReplyFormAfterTheThreadForm",
                                  [](const QJsonObject &r) { return r.contains("topic_id"); }, 2, true},
                    // Nothing is posted into the channel itself.
                    ReplyFormCase{"BothRefused", [](const QJsonObject &) { return true; }, 2, false}),
    [](const testing::TestParamInfo<ReplyFormCase> &info) { return std::string(info.param.name); });

TEST_F(RepliesSheetTest, ClosingWhileSendingStillCountsTheReply)
{
    RepliesSheetModel &s = sheetFor(post);
    ASSERT_TRUE(waitUntil([&] { return !s.loading(); }));
    // Keeps the send under way long enough for the sheet to be closed in between.
    fake.delay("sendMessage", 200);
    QSignalSpy toasts(&s, &RepliesSheetModel::toastRequested);
    const qint64 before = model->messageById(post)->commentCount;
    s.setText(QStringLiteral("On my way"));
    s.send();
    ASSERT_TRUE(waitUntil([&] { return s.sending(); }));
    s.close();
    // Closing does not call the message back, so the post's counter must still follow the answer
    // that arrives after close().
    ASSERT_TRUE(waitUntil([&] { return model->messageById(post)->commentCount == before + 1; }));
    settle();
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(sent("getMessageThreadHistory").size(), 1) << "no reload after closing";
}

TEST_F(RepliesSheetTest, AThreadRequestThatNeverAnswersCanBeClosed)
{
    // Lets the request limit pass without real waiting. It has to be in place before the sheet is
    // created and starts its request.
    Clock::setShared(&ManualClock::instance());
    fake.neverAnswer("getMessageThread");
    RepliesSheetModel &s = sheetFor(post);
    ASSERT_TRUE(waitUntil([&] { return !sent("getMessageThread").isEmpty(); }));
    EXPECT_TRUE(s.loading());
    // Attached after loading has begun, so the single change expected at the end is the one from
    // close(); a second would mean that the timeout touched a closed sheet.
    QSignalSpy changes(&s, &RepliesSheetModel::changed);
    s.close();
    EXPECT_FALSE(s.shown());
    EXPECT_FALSE(s.loading());
    // The request gives up later; the closed sheet stays as it is.
    ManualClock::instance().advance(RepliesSheetModel::kRequestLimit);
    settle();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(s.unavailable());
    EXPECT_TRUE(sent("getMessageThreadHistory").isEmpty());
}

// ---- Pinned

class PinnedMessagesTest : public MessageSheetsTest {
protected:
    // The client, chat and title are set before load(), which needs the first two for its request
    // and falls back on the title for a sender it cannot name. The call returns while loading is
    // still going on.
    PinnedMessagesModel &pinnedOf(qint64 chatId, const QString &title)
    {
        pinned = std::make_unique<PinnedMessagesModel>();
        pinned->setClient(client.get());
        pinned->setChatId(chatId);
        pinned->setTitle(title);
        pinnedTester = std::make_unique<QAbstractItemModelTester>(
            pinned->messages(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        pinned->load();
        return *pinned;
    }
    void TearDown() override
    {
        pinnedTester.reset();
        pinned.reset();
        MessageSheetsTest::TearDown();
    }
    std::unique_ptr<PinnedMessagesModel> pinned;
    std::unique_ptr<QAbstractItemModelTester> pinnedTester;
};

TEST_F(PinnedMessagesTest, ListsCardsInTdlibOrderAndUnpinsWhereAllowed)
{
    PinnedMessagesModel &p = pinnedOf(kPeer, QStringLiteral("Dana"));
    ASSERT_TRUE(waitUntil([&] { return !p.loading() && p.messages()->count() == 2; }));
    // Newest first, just as TDLib answers; unlike the replies sheet, this list does not turn the
    // order round.
    EXPECT_EQ(idsOf(*p.messages()), (QList<qint64>{pinnedIds[1], pinnedIds[0]}));
    EXPECT_EQ(column(*p.messages(), &MessageSheetRow::name), (QStringList{"Dana", "Alex"}));
    const FakeTdRequest search = sent("searchChatMessages").value(0);
    EXPECT_EQ(num(search, "limit"), 100);
    EXPECT_EQ(search.request.value("filter").toObject().value("@type").toString(), "searchMessagesFilterPinned");
    // The photo shows no bracketed caption; the text card is on one line.
    const QModelIndex photo = p.messages()->index(0);
    EXPECT_GT(photo.data(MessageSheetList::ImageFileIdRole).toLongLong(), 0);
    EXPECT_EQ(photo.data(MessageSheetList::CaptionRole).toString(), "");
    EXPECT_EQ(photo.data(MessageSheetList::MediaWidthRole).toInt(), 320);
    EXPECT_EQ(photo.data(MessageSheetList::MediaHeightRole).toInt(), 240);
    EXPECT_EQ(p.messages()->index(1).data(MessageSheetList::TextRole).toString(), "Trip plan: day one day two");

    // The right to unpin arrives separately from the list, so a card can be visible before its
    // action is allowed. Row 1 holds pinnedIds[0], the card unpinned next.
    ASSERT_TRUE(waitUntil([&] { return p.messages()->rows().at(1).actionAllowed; }));
    p.unpin(pinnedIds[0]);
    // Checked straight after the call, with no events run in between: the card leaves at once,
    // before TDLib has answered.
    EXPECT_EQ(idsOf(*p.messages()), QList<qint64>{pinnedIds[1]});
    ASSERT_TRUE(waitUntil([&] { return !sent("unpinChatMessage").isEmpty(); }));
    settle();
    // The row is already gone from the model, so only a fresh load shows that the request took
    // effect on the other side as well.
    p.load();
    ASSERT_TRUE(waitUntil([&] { return sent("searchChatMessages").size() == 2 && !p.loading(); }));
    EXPECT_EQ(idsOf(*p.messages()), QList<qint64>{pinnedIds[1]}) << "unpinned in the world";

    // A refusal puts the card back and says why.
    fake.answer("unpinChatMessage", {{"@type", "error"}, {"code", 400}, {"message", "CHAT_ADMIN_REQUIRED"}});
    QSignalSpy toasts(&p, &PinnedMessagesModel::toastRequested);
    p.unpin(pinnedIds[1]);
    // The card disappears first here too and comes back when the refusal arrives, so the wait
    // below is for its return.
    EXPECT_EQ(p.messages()->count(), 0);
    ASSERT_TRUE(waitUntil([&] { return p.messages()->count() == 1; }));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0].at(0).toString(),
              AppStrings::t("chatTodoUnsetFailed", {{"value1", "TDLib error 400: CHAT_ADMIN_REQUIRED"}}));
}

TEST_F(PinnedMessagesTest, SendersAreNamedFromTheAccountsStore)
{
    PinnedMessagesModel &p = pinnedOf(kPeer, QStringLiteral("Dana"));
    ASSERT_TRUE(waitUntil([&] { return !p.loading() && p.messages()->count() == 2; }));
    // A baseline rather than zero, because other parts of the setup may have asked for users
    // before.
    const qsizetype asked = sent("getUser").size();
    // A rename the account has heard names the card at the next load, without asking TDLib.
    QJsonObject dana = fake.world().user(kPeer);
    dana.insert("first_name", "Dana R.");
    fake.push(client->activeClientId(), QJsonObject{{"@type", "updateUser"}, {"user", dana}});
    UserStore &users = AccountSession::of(*client).users();
    // Names are read while loading, so the store must have taken in the update before load() is
    // called again.
    ASSERT_TRUE(waitUntil([&] { return users.find(kPeer) && users.find(kPeer)->firstName == "Dana R."; }));
    p.load();
    ASSERT_TRUE(waitUntil([&] { return sent("searchChatMessages").size() == 2 && !p.loading(); }));
    EXPECT_EQ(column(*p.messages(), &MessageSheetRow::name), (QStringList{"Dana R.", "Alex"}));
    EXPECT_EQ(sent("getUser").size(), asked);
}

TEST_F(PinnedMessagesTest, ChannelMembersMayNotUnpinAndUnknownSendersTakeTheTitle)
{
    // A pinned post of a channel where the user is a plain member.
    PinnedMessagesModel &p = pinnedOf(kNews, QStringLiteral("Daily News"));
    ASSERT_TRUE(waitUntil([&] { return !p.loading(); }));
    ASSERT_EQ(p.messages()->count(), 1);
    EXPECT_EQ(p.messages()->rows().at(0).name, "Daily News");
    ASSERT_TRUE(waitUntil([&] { return !sent("getMessageProperties").isEmpty(); }));
    // The action is off until the properties answer. Letting that answer come in first makes the
    // next check about the member's rights, not about an answer still on its way.
    settle();
    EXPECT_FALSE(p.messages()->rows().at(0).actionAllowed);
    // The model itself has to refuse: neither the card nor the list of requests may change, even
    // when unpin() is called directly.
    p.unpin(plainPost);
    EXPECT_EQ(p.messages()->count(), 1);
    EXPECT_TRUE(sent("unpinChatMessage").isEmpty());

    // A failed refresh keeps the cards.
    fake.answer("searchChatMessages", {{"@type", "error"}, {"code", 500}, {"message", "x"}});
    p.load();
    ASSERT_TRUE(waitUntil([&] { return sent("searchChatMessages").size() == 2 && !p.loading(); }));
    EXPECT_EQ(p.messages()->count(), 1);
    // Two loads met the same unnamed sender, so the failure has to be remembered; otherwise each
    // refresh would repeat a request that has already failed.
    EXPECT_EQ(sent("getUser").size(), 1) << "a failed sender is asked for once";
}

// ---- Scheduled

class ScheduledMessagesTest : public MessageSheetsTest {
protected:
    // A further call replaces the model, so a reference returned earlier must not be used after
    // it. As with the other sheets, loading has only begun when this returns.
    ScheduledMessagesModel &scheduledOf(qint64 chatId)
    {
        scheduled = std::make_unique<ScheduledMessagesModel>();
        scheduled->setClient(client.get());
        scheduled->setChatId(chatId);
        scheduledTester = std::make_unique<QAbstractItemModelTester>(
            scheduled->messages(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        scheduled->load();
        return *scheduled;
    }
    void TearDown() override
    {
        scheduledTester.reset();
        scheduled.reset();
        MessageSheetsTest::TearDown();
    }
    std::unique_ptr<ScheduledMessagesModel> scheduled;
    std::unique_ptr<QAbstractItemModelTester> scheduledTester;
};

TEST_F(ScheduledMessagesTest, ListsThePlannedTimesAndCancels)
{
    ScheduledMessagesModel &s = scheduledOf(kPeer);
    // Must be true before any event runs, so that the sheet does not flash its empty state while
    // the request is out.
    EXPECT_TRUE(s.loading());
    ASSERT_TRUE(waitUntil([&] { return !s.loading(); }));
    EXPECT_EQ(idsOf(*s.messages()), scheduledIds);
    EXPECT_EQ(column(*s.messages(), &MessageSheetRow::text),
              (QStringList{"Happy birthday!", t("chatSearchMessageResultLabel")}));
    EXPECT_EQ(column(*s.messages(), &MessageSheetRow::subtitle), (QStringList{"03-04 07:05", "03-04 07:05"}))
        << "the planned time, not the date it was scheduled on";

    QSignalSpy toasts(&s, &ScheduledMessagesModel::toastRequested);
    // Counts rowsRemoved to make sure that cancelling takes out one row; a rebuild through a model
    // reset would not emit this signal.
    QSignalSpy removals(s.messages(), &QAbstractItemModel::rowsRemoved);
    s.cancel(scheduledIds[0]);
    ASSERT_TRUE(waitUntil([&] { return s.messages()->count() == 1; }));
    EXPECT_EQ(toasts.value(0).value(0).toString(), t("composerScheduleCancelled"));
    EXPECT_EQ(removals.count(), 1);
    const FakeTdRequest del = sent("deleteMessages").value(0);
    EXPECT_TRUE(del.request.value("revoke").toBool());

    // A refused deletion says so, and the message stays.
    fake.answer("deleteMessages", {{"@type", "error"}, {"code", 400}, {"message", "MESSAGE_ID_INVALID"}});
    s.cancel(scheduledIds[1]);
    // The first toast came from the successful cancel above, so the refusal brings the total to
    // two.
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 2; }));
    settle();
    EXPECT_EQ(toasts[1].at(0).toString(),
              AppStrings::t("composerScheduleCancelFailed", {{"value1", "TDLib error 400: MESSAGE_ID_INVALID"}}));
    EXPECT_EQ(idsOf(*s.messages()), QList<qint64>{scheduledIds[1]});
}

TEST_F(ScheduledMessagesTest, NothingScheduledOrALoadFailureShowsTheEmptyList)
{
    ScheduledMessagesModel &none = scheduledOf(kNews);
    ASSERT_TRUE(waitUntil([&] { return !none.loading(); }));
    EXPECT_EQ(none.messages()->count(), 0);

    // The failure is scripted between the two models: the first list is empty because nothing is
    // planned, the second because the request fails.
    fake.answer("getChatScheduledMessages", {{"@type", "error"}, {"code", 400}, {"message", "x"}});
    // This chat does have scheduled messages in the scripted world, so a count of 0 can only come
    // from the failed load. The call also destroys the model that none refers to.
    ScheduledMessagesModel &failed = scheduledOf(kPeer);
    ASSERT_TRUE(waitUntil([&] { return !failed.loading(); }));
    EXPECT_EQ(failed.messages()->count(), 0);
}
