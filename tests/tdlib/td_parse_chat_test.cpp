/*
 * Checks the parsing of chats and users: list positions, titles, drafts, names, online status and
 * phone numbers, along with the current user and group membership. Tables pair a fixture or a
 * short JSON text with the expected result, and localized texts are looked up through the string
 * functions instead of being written out. Last-seen texts get a pinned time zone and an explicit
 * current time. The membership check takes its query as a function, so a stub can answer in place
 * of TDLib and record each request.
 */
#include "l10n/app_strings.h"
#include "l10n/telegram_text.h"
#include "td_fixtures.h"
#include "tdlib/chat_membership.h"
#include "tdlib/current_user.h"
#include "tdlib/td_parse.h"

#include <QCoro/QCoroTask>
#include <ctime>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// For fixtures that must parse. The no_id case calls TDParse::chat directly, since null is the
// result it expects.
ChatSummaryPtr parsedChat(const QString &fixture)
{
    ChatSummaryPtr c = TDParse::chat(chatFixture(fixture));
    if (!c)
        throw std::runtime_error("chat did not parse");
    return c;
}

// Last-seen texts depend on the local time zone: pin one with a clock change.
class LocalZone {
public:
    // Sets the zone for the whole process until the object goes out of scope, so code running on
    // other threads would see it too. The old value is read in the initializer, before the body
    // overwrites it.
    explicit LocalZone(const char *zone) : m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // The C library caches the zone, and tzset makes it read TZ again. The destructor needs
        // the same call after putting the old value back.
        tzset();
    }
    ~LocalZone()
    {
        // qgetenv returns an empty array for an unset variable, so an empty value is restored by
        // unsetting TZ.
        if (m_previous.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_previous);
        tzset();
    }

private:
    QByteArray m_previous;
};

// A QDateTime without an explicit zone means local time, so the result depends on TZ. Create the
// LocalZone before calling this.
qint64 localSecs(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi)).toSecsSinceEpoch();
}

} // namespace

TEST(TdParseChatTest, ChatsOfEveryKind)
{
    struct Case {
        const char *fixture;
        ChatKind kind;
        QString title;
        // The main list and the archive have separate positions, and 0 means that the chat has
        // none in that list. The basic_group fixture is in the archive alone: 0 and 123.
        qint64 order;
        qint64 archiveOrder;
        bool pinned;
        bool sponsored;
        bool muted;
        // Set for private and secret chats, which have one user on the other side, and unset for
        // the other kinds.
        std::optional<qint64> userId;
    };
    // The orders must be read as 64-bit integers. The private and supergroup values end in 705 and
    // 704, and through a double both would become the same number, losing their relative place.
    // The proxy_sponsor order is the largest qint64. A chat without a title gets a dash, and an
    // unknown type still gives a chat.
    const Case cases[] = {
        {"private", ChatKind::privateChat, u"Ann Lee"_s, 9221294780217032705, 0, true, false, false, 424242},
        {"secret", ChatKind::secret, u"Bob"_s, 0, 0, false, false, false, 5},
        {"basic_group", ChatKind::group, u"Family"_s, 0, 123, false, false, true, std::nullopt},
        {"supergroup", ChatKind::group, u"Book club"_s, 9221294780217032704, 0, false, false, false, std::nullopt},
        {"channel", ChatKind::channel, u"Daily news"_s, 43, 0, false, false, true, std::nullopt},
        {"proxy_sponsor", ChatKind::channel, u"Proxy channel"_s, 9223372036854775807, 0, true, true, false,
         std::nullopt},
        {"untitled", ChatKind::group, u"\u2014"_s, 0, 0, false, false, false, std::nullopt},
        {"unknown_type", ChatKind::unknown, u"Odd"_s, 0, 0, false, false, false, std::nullopt},
    };
    for (const Case &c : cases) {
        const ChatSummaryPtr chat = parsedChat(QString::fromUtf8(c.fixture));
        EXPECT_EQ(chat->kind, c.kind) << c.fixture;
        EXPECT_EQ(chat->title, c.title) << c.fixture;
        EXPECT_EQ(chat->order, c.order) << c.fixture;
        EXPECT_EQ(chat->archiveOrder, c.archiveOrder) << c.fixture;
        EXPECT_EQ(chat->isPinned, c.pinned) << c.fixture;
        EXPECT_EQ(chat->isProxySponsored, c.sponsored) << c.fixture;
        EXPECT_EQ(chat->isMuted, c.muted) << c.fixture;
        EXPECT_EQ(chat->userId, c.userId) << c.fixture;
        // Fields the chat list fills in later.
        EXPECT_FALSE(chat->isPremium || chat->isBot || chat->hasMainWebApp || chat->isSavedMessages) << c.fixture;
        // The unset value is -1 because 0 is a real accent colour id in Telegram.
        EXPECT_EQ(chat->accentColorId, -1) << c.fixture;
        EXPECT_FALSE(chat->lastSenderName) << c.fixture;
    }
    // Without an id there is nothing to file the chat under, so the parser gives null instead of a
    // partly filled summary.
    EXPECT_EQ(TDParse::chat(chatFixture(u"no_id"_s)), nullptr);
}

TEST(TdParseChatTest, ChatDetails)
{
    const ChatSummaryPtr chat = parsedChat(u"private"_s);
    EXPECT_EQ(chat->unreadCount, 3);
    EXPECT_EQ(chat->draftText, u"half-written"_s);
    ASSERT_TRUE(chat->photo);
    EXPECT_EQ(chat->photo->id, 901);
    EXPECT_TRUE(chat->photo->miniThumb);
    // Unlike the photo of a message, the chat photo here has a mini thumb but no separate
    // thumbnail file.
    EXPECT_FALSE(chat->photo->thumbnail);
    ASSERT_TRUE(chat->lastMessage);
    EXPECT_EQ(chat->lastMessage->text, u"Hello there, see you at 7?"_s);
    // The preview text and id have to agree with the parsed last message, so they are compared
    // with it and not with literals.
    EXPECT_EQ(chat->lastMessageText, chat->lastMessage->text);
    EXPECT_EQ(chat->lastMessageId, chat->lastMessage->id);
    EXPECT_EQ(chat->lastMessageDate, 1718000000);

    const ChatSummaryPtr group = parsedChat(u"basic_group"_s);
    // A service message has no text of its own, so the preview is a localized sentence.
    EXPECT_EQ(group->lastMessageText, telegramText(u"tdMessageNewMemberJoinedGroup"_s));
    const ChatSummaryPtr supergroup = parsedChat(u"supergroup"_s);
    EXPECT_TRUE(supergroup->viewAsTopics);
    EXPECT_TRUE(supergroup->isMarkedAsUnread);
    EXPECT_FALSE(supergroup->lastMessage);
    EXPECT_EQ(supergroup->lastMessageText, QString());
    EXPECT_EQ(supergroup->draftText, QString());

    // The summary is shared and changed in place by its owner.
    ChatSummaryPtr other = chat;
    chat->title = u"Renamed"_s;
    EXPECT_EQ(other->title, u"Renamed"_s);
}

// The text may sit under input_message_text or under content. A missing draft, a voice draft and a
// text draft without its text give an empty string, so callers need no null check.
TEST(TdParseChatTest, DraftTexts)
{
    EXPECT_EQ(TDParse::draftText(std::nullopt), QString());
    EXPECT_EQ(TDParse::draftText(
                  tdObject(R"({"input_message_text":{"@type":"inputMessageText","text":{"text":"old form"}}})")),
              u"old form"_s);
    EXPECT_EQ(TDParse::draftText(tdObject(R"({"content":{"@type":"draftMessageContentVoiceNote","duration":3}})")),
              QString());
    EXPECT_EQ(TDParse::draftText(tdObject(R"({"content":{"@type":"draftMessageContentText"}})")), QString());
}

TEST(TdParseChatTest, UserNames)
{
    struct Case {
        const char *fixture;
        QString name;
    };
    // The sources are tried in order: first and last name, then the username with an @, then a
    // fallback text that contains the user id, 42 for the nameless fixture.
    const Case cases[] = {
        {"full", u"Ann Lee"_s},
        {"first_only", u"Ann"_s},
        {"username_only", u"@ann"_s},
        {"nameless", AppStrings::t(u"chatUserFallbackName"_s, {{u"value1"_s, u"42"_s}})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TDParse::userName(userFixture(QString::fromUtf8(c.fixture))), c.name) << c.fixture;
    // A last name on its own must not get a leading space.
    EXPECT_EQ(TDParse::userName(tdObject(R"({"last_name":"Lee"})")), u"Lee"_s);
    // An override in the first name reaches neither it nor the last name.
    EXPECT_EQ(TDParse::userName(tdObject(R"({"first_name":"\u202Eann","last_name":"Lee"})")), u"ann Lee"_s);
    // The override character U+202E makes the text after it run from right to left, so this title
    // would be displayed as exe.png. It is removed from chat titles as well as from user names.
    const ChatSummaryPtr chat = TDParse::chat(tdObject(
        R"({"@type":"chat","id":5,"title":"\u202Egnp.exe","type":{"@type":"chatTypeBasicGroup","basic_group_id":1}})"));
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->title, u"gnp.exe"_s);
    // With no id in the object either, the fallback shows 0.
    EXPECT_EQ(TDParse::userName(tdObject("{}")), AppStrings::t(u"chatUserFallbackName"_s, {{u"value1"_s, u"0"_s}}));
}

TEST(TdParseChatTest, UserStatuses)
{
    struct Case {
        const char *fixture;
        QString status;
        bool online;
    };
    // An exact online status is the one case that counts as online; "recently" does not. None of
    // these texts contains a time, so userStatus can be called without a fixed current time.
    const Case cases[] = {
        {"full", AppStrings::t(u"chatOnline"_s), true},
        {"first_only", AppStrings::t(u"chatRecentlyOnline"_s), false},
        {"username_only", AppStrings::t(u"chatOnlineWithinWeek"_s), false},
        {"nameless", AppStrings::t(u"chatOnlineWithinMonth"_s), false},
        {"offline_never", telegramText(u"tdMessageLastSeenUnknown"_s), false},
        {"status_empty", QString(), false},
    };
    for (const Case &c : cases) {
        const QJsonObject user = userFixture(QString::fromUtf8(c.fixture));
        EXPECT_EQ(TDParse::userStatus(user), c.status) << c.fixture;
        EXPECT_EQ(TDParse::isUserOnline(user), c.online) << c.fixture;
    }
}

TEST(TdParseChatTest, LastOnlineTexts)
{
    // Has to come before the date values below, because they are converted with the zone in force
    // at that moment.
    const LocalZone zone("Europe/Berlin");
    // Fills the two numbered placeholders, which are hour and minute in some texts and month and
    // day in others.
    const auto args2 = [](const QString &a, const QString &b) {
        return AppStrings::Args{{u"value1"_s, a}, {u"value2"_s, b}};
    };
    const QDateTime now = QDateTime(QDate(2024, 6, 12), QTime(15, 0));
    // Clocks in Berlin went forward on 31 March 2024, so that day had 23 hours. From its midnight
    // to the next are 82800 seconds, and dividing by 86400 gives 0 whole days, which would turn
    // "yesterday" into "today". The comparison has to use calendar dates.
    const QDateTime dayAfterClockChange = QDateTime(QDate(2024, 4, 1), QTime(10, 0));
    struct Case {
        const char *name;
        qint64 seen;
        QDateTime now;
        QString text;
    };
    // Calendar days count, not elapsed hours: 23:59 on 11 June is just 15 hours and 1 minute
    // before now and is still "yesterday". Hours and minutes are padded to two digits, months and
    // days are not.
    const Case cases[] = {
        {"never", 0, now, telegramText(u"tdMessageLastSeenUnknown"_s)},
        {"today", localSecs(2024, 6, 12, 9, 5), now,
         telegramText(u"tdMessageLastSeenTodayTime"_s, args2(u"09"_s, u"05"_s))},
        {"yesterday", localSecs(2024, 6, 11, 23, 59), now,
         telegramText(u"tdMessageLastSeenYesterdayTime"_s, args2(u"23"_s, u"59"_s))},
        {"yesterday across a clock change", localSecs(2024, 3, 31, 20, 30), dayAfterClockChange,
         telegramText(u"tdMessageLastSeenYesterdayTime"_s, args2(u"20"_s, u"30"_s))},
        {"this year", localSecs(2024, 2, 3, 8, 0), now,
         telegramText(u"tdMessageLastSeenMonthDay"_s, args2(u"2"_s, u"3"_s))},
        {"earlier year", localSecs(2021, 2, 3, 8, 0), now,
         telegramText(u"tdMessageLastSeenYearMonthDay"_s,
                      {{u"value1"_s, u"2021"_s}, {u"value2"_s, u"2"_s}, {u"value3"_s, u"3"_s}})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TDParse::_lastOnlineText(c.seen, c.now), c.text) << c.name;

    // Checks the way through userStatus: was_online is taken from the object and must give the
    // same text as the "today" row above.
    const QJsonObject offline{
        {u"status"_s,
         QJsonObject{{u"@type"_s, u"userStatusOffline"_s}, {u"was_online"_s, localSecs(2024, 6, 12, 9, 5)}}}};
    EXPECT_EQ(TDParse::userStatus(offline, now),
              telegramText(u"tdMessageLastSeenTodayTime"_s, args2(u"09"_s, u"05"_s)));
}

TEST(TdParseChatTest, FormatPhone)
{
    struct Case {
        std::optional<QString> input;
        QString formatted;
    };
    // Punctuation and spaces in the input do not matter, so the first two rows give the same
    // result. Digits that match no known pattern, like 999, just get a plus sign, and input
    // without digits gives an empty string.
    const Case cases[] = {
        {u"+49 (151) 1234-5678"_s, u"+49 1511 2345678"_s},
        {u"4915112345678"_s, u"+49 1511 2345678"_s},
        {u"+1 202 555 0123"_s, u"+1 202-555-0123"_s},
        {u"call me"_s, QString()},
        {std::nullopt, QString()},
        {u"999"_s, u"+999"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TDParse::formatPhone(c.input), c.formatted) << c.input.value_or(u"(none)"_s).toStdString();
}

TEST(TdParseChatTest, CurrentUser)
{
    const CurrentUser me = CurrentUser::fromUser(userFixture(u"full"_s));
    EXPECT_EQ(me.userId, 424242);
    EXPECT_EQ(me.name, u"Ann Lee"_s);
    EXPECT_EQ(me.phone, u"+49 1511 2345678"_s);
    EXPECT_EQ(me.editableUsername, u"annlee"_s);
    EXPECT_EQ(me.photo->id, 911);
    EXPECT_EQ(me.emojiStatusId, 5431456208487716895);
    EXPECT_TRUE(me.isPremium);

    // The object has no id, so the second argument, 99, is used. The emoji id comes as a string,
    // and the missing phone and premium keys turn into empty and false.
    const CurrentUser partial
        = CurrentUser::fromUser(tdObject(R"({"first_name":"X","emoji_status":{"custom_emoji_id":"7"}})"), 99);
    EXPECT_EQ(partial.userId, 99);
    EXPECT_EQ(partial.emojiStatusId, 7);
    EXPECT_EQ(partial.phone, QString());
    EXPECT_FALSE(partial.isPremium);
}

TEST(TdParseChatTest, MemberStatus)
{
    struct Case {
        const char *json;
        bool joined;
    };
    // A creator counts as joined even with is_member false, while a restricted user needs
    // is_member to be true. An unknown status, like a missing one below, counts as joined, so that
    // new types do not lock a chat.
    const Case cases[] = {
        {R"({"@type":"chatMemberStatusCreator","is_member":false})", true},
        {R"({"@type":"chatMemberStatusAdministrator"})", true},
        {R"({"@type":"chatMemberStatusMember"})", true},
        {R"({"@type":"chatMemberStatusRestricted","is_member":true})", true},
        {R"({"@type":"chatMemberStatusRestricted"})", false},
        {R"({"@type":"chatMemberStatusLeft"})", false},
        {R"({"@type":"chatMemberStatusBanned","banned_until_date":0})", false},
        {R"({"@type":"somethingNew"})", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isJoinedMemberStatus(tdObject(c.json)), c.joined) << c.json;
    EXPECT_TRUE(isJoinedMemberStatus(std::nullopt));
}

TEST(TdParseChatTest, JoinedGroupOrChannel)
{
    QList<QJsonObject> requests;
    QJsonObject answer;
    bool fail = false;
    // The co_return makes this lambda a coroutine, so its exception is kept in the task and
    // surfaces where the task is awaited, as with a real failed query. The request is recorded
    // before that. The captured variables live until the end of the test, and run waits for the
    // task to finish.
    const TdQuery query = [&](QJsonObject request) -> QCoro::Task<QJsonObject> {
        requests.append(request);
        if (fail)
            throw std::runtime_error("TDLib error 400: CHAT_NOT_FOUND");
        co_return answer;
    };
    const auto run = [&](qint64 id, std::optional<QJsonObject> chat) {
        return QCoro::waitFor(isJoinedGroupOrChannelChat(id, std::move(chat), query));
    };

    // The chat object does not hold the membership, so one query for the supergroup is expected,
    // and the status in its answer decides.
    answer = tdObject(R"({"@type":"supergroup","id":777,"status":{"@type":"chatMemberStatusLeft"}})");
    EXPECT_FALSE(run(-100777, chatFixture(u"channel"_s)));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0], tdObject(R"({"@type":"getSupergroup","supergroup_id":777})"));

    // Needed before each new scenario, as the checks below look at the first recorded request.
    requests.clear();
    answer = tdObject(R"({"@type":"basicGroup","id":4000123,"status":{"@type":"chatMemberStatusMember"}})");
    EXPECT_TRUE(run(-4000123, chatFixture(u"basic_group"_s)));
    EXPECT_EQ(requests[0], tdObject(R"({"@type":"getBasicGroup","basic_group_id":4000123})"));

    requests.clear();
    // A private chat has no membership to look up, so it counts as joined without a query.
    EXPECT_TRUE(run(424242, chatFixture(u"private"_s)));
    EXPECT_TRUE(requests.isEmpty());

    // Without the chat object it is fetched first.
    answer = chatFixture(u"private"_s);
    EXPECT_TRUE(run(424242, std::nullopt));
    // Exactly one request: once the fetched chat proves to be private, no second query may follow.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0], tdObject(R"({"@type":"getChat","chat_id":424242})"));

    // When the membership cannot be determined, the answer is true. Here the group id is missing;
    // below the query itself fails, and the exception must not reach the caller.
    EXPECT_TRUE(run(1, tdObject(R"({"type":{"@type":"chatTypeSupergroup"}})")));
    fail = true;
    EXPECT_TRUE(run(-100777, chatFixture(u"channel"_s)));
}
