/*
 * Drives the link handler from start to end and compares what the user would notice with the TDLib
 * requests sent. A test fills answers, sets the replies to questions in record, calls open and
 * reads record.events. Local checks come first; a service link is then classified by TDLib, and
 * the type decides the next requests. Without a classification a local parser tries, then the
 * browser. The answers and the record outlive a call of open, so a test that opens several links
 * must reset what it compares.
 */
#include "link_fixture.h"

#include "support/fake_clock.h"

#include <QJsonArray>

namespace {

using Answers = QHash<QString, QJsonObject>;

// One row of the table. The last three members have defaults, so a row that needs none of them
// stops after requests. A row that sets pick must spell out shown and confirm too, as in {}, true,
// 70, because the values are taken in order.
struct LinkCase {
    const char *name;
    QString link;
    // Keyed by method name, or by method and argument joined with a colon, such as
    // searchPublicChat:durov_fan, which ties the answer to that argument. Leaving a method out is
    // how a row plays a request that brings no result.
    Answers answers;
    // What the user would notice, as text and in order. A chat event holds the chat id, followed
    // by @ and the message id when the link leads to a message, as in chat 77@5.
    QStringList events;
    // Method names in the order they are sent, without arguments. An empty list claims that TDLib
    // was not asked at all.
    QStringList requests;
    // The label the link was shown with. When empty, there is nothing that could contradict the
    // target, so no question is asked on its account.
    QString shown = {};
    // The reply to a confirmation in this row. With false the handler must stop there, so the
    // events end with the question.
    bool confirm = true;
    // The chat chosen in the picker. std::nullopt plays a picker closed without a choice, after
    // which nothing more may be sent.
    std::optional<qint64> pick = {};
};

// Serves both as the key of the classification answer and as the first expected request, so the
// two cannot drift apart.
const QString kLinkType = QStringLiteral("getInternalLinkType");

// Adds the classification to the other answers of a row. The hash is taken by value, so the insert
// changes a local copy; it replaces an entry already stored under kLinkType.
Answers classified(const QJsonObject &type, Answers more = {})
{
    more.insert(kLinkType, type);
    return more;
}

// Formatted text as TDLib sends it; the empty entity list makes it plain text without styling.
QJsonObject formatted(const QString &text)
{
    return {{"@type", "formattedText"}, {"text", text}, {"entities", QJsonArray()}};
}

QJsonObject ok() { return {{"@type", "ok"}}; }

// Only the id is filled in, as the handler goes on from a user by asking for the private chat with
// that id: user(5) leads to the answer keyed createPrivateChat:5.
QJsonObject user(qint64 id) { return {{"@type", "user"}, {"id", id}}; }

} // namespace

// Every kind of link: where it lands, what is asked first, and which TDLib requests it sends.
TEST_F(LinkTest, LinkTable)
{
    // The two sides of the length limit for public names. The 32-letter name is looked up with
    // searchPublicChat; the 33-letter one goes to the browser without a lookup.
    const QString name32 = QString(32, u'a');
    const QString name33 = QString(33, u'a');
    // Shows that an outside address of more than 100000 characters reaches the system uncut.
    const QString longForeign = QStringLiteral("https://example.com/") + QString(100000, u'x');
    // With 5000 letters this cannot be a public name, so no chat is searched. TDLib is still asked
    // to classify the link, and the browser then gets it whole.
    const QString longService = QStringLiteral("https://t.me/") + QString(5000, u'x');
    // Shared by rows whose links differ in scheme, host or case. They must all end in the same
    // chat, because the handler goes by this answer and not by the spelling.
    const QJsonObject publicChat = linkType("internalLinkTypePublicChat", {{"chat_username", "durov_fan"}});

    // Rows are grouped by who decides: the local rules, the type TDLib returns, or the local
    // parser. For the private post with leading zeros, 00123 is read as 123, which gives chat
    // -100123, and 45 is passed on as it stands. A message resolved by TDLib brings its own id
    // instead, here 45 << 20, which is 47185920. Text before an @ in an address is not the host,
    // so the row with the service's name there is an outside link and needs a question. A type the
    // handler has no action for goes on to the local parser.
    const LinkCase cases[] = {
        // Outside the service: straight to the system, TDLib is not asked.
        {"web page", "https://example.com/page", {}, {"open https://example.com/page"}, {}},
        {"bare domain", "example.com/a?b=1", {}, {"open https://example.com/a?b=1"}, {}},
        {"plain http kept", "http://example.com", {}, {"open http://example.com"}, {}},
        {"mailto", "mailto:someone@example.com", {}, {"open mailto:someone@example.com"}, {}},
        {"tel", "tel:+15551234", {}, {"open tel:+15551234"}, {}},
        {"file scheme refused", "file:///etc/passwd", {}, {"toast linkHandlerCannotOpenLink"}, {}},
        {"javascript refused", "javascript:alert(1)", {}, {"toast linkHandlerCannotOpenLink"}, {}},
        {"smb refused", "smb://server/share", {}, {"toast linkHandlerCannotOpenLink"}, {}},
        {"custom handler refused", "steam://run/1", {}, {"toast linkHandlerCannotOpenLink"}, {}},
        {"empty", "   ", {}, {"toast linkHandlerCannotOpenLink"}, {}},
        {"look-alike suffix host", "t.me.evil.example/durov", {}, {"open https://t.me.evil.example/durov"}, {}},
        {"look-alike prefix host", "https://evil-t.me/durov", {}, {"open https://evil-t.me/durov"}, {}},
        {"service name as user info",
         "https://t.me@evil.example/durov",
         {},
         {"confirm linkHandlerOpenLinkTitle", "open https://t.me@evil.example/durov"},
         {}},
        {"non-ASCII look-alike", QStringLiteral("https://t.m\u0435/durov"), {}, {"open https://t.xn--m-jtb/durov"}, {}},
        {"percent-encoded host", "https://t%2Eme/durov", {}, {"toast linkHandlerCannotOpenLink"}, {}},
        {"very long outside link", longForeign, {}, {"open " + longForeign}, {}},
        {"label names another site",
         "https://evil.example/login",
         {},
         {"confirm linkHandlerOpenLinkTitle", "open https://evil.example/login"},
         {},
         "https://bank.example/login"},
        {"label refused",
         "https://evil.example/login",
         {},
         {"confirm linkHandlerOpenLinkTitle"},
         {},
         "bank.example",
         false},
        {"label is the same place", "https://example.com/", {}, {"open https://example.com/"}, {}, "example.com"},

        // The service's links, classified by TDLib.
        {"public chat over http",
         "http://t.me/durov_fan",
         classified(publicChat, {{"searchPublicChat:durov_fan", chatObject(77)}}),
         {"chat 77"},
         {kLinkType, "searchPublicChat"}},
        {"public chat without scheme",
         "www.telegram.me/durov_fan",
         classified(publicChat, {{"searchPublicChat:durov_fan", chatObject(77)}}),
         {"chat 77"},
         {kLinkType, "searchPublicChat"}},
        {"public chat with draft",
         "https://t.me/durov_fan?text=hi",
         classified(linkType("internalLinkTypePublicChat", {{"chat_username", "durov_fan"}, {"draft_text", " hi "}}),
                    {{"searchPublicChat:durov_fan", chatObject(77)}, {"setChatDraftMessage", ok()}}),
         {"chat 77"},
         {kLinkType, "searchPublicChat", "setChatDraftMessage"}},
        {"unresolved public chat",
         "https://t.me/nobody_here",
         classified(linkType("internalLinkTypePublicChat", {{"chat_username", "nobody_here"}})),
         {},
         {kLinkType, "searchPublicChat"}},
        {"upper-case tg link",
         "TG://RESOLVE?DOMAIN=durov_fan",
         classified(publicChat, {{"searchPublicChat:durov_fan", chatObject(77)}}),
         {"chat 77"},
         {kLinkType, "searchPublicChat"}},
        {"message",
         "https://t.me/durov_fan/45",
         classified(linkType("internalLinkTypeMessage", {{"url", "https://t.me/durov_fan/45"}}),
                    {{"getMessageLinkInfo",
                      QJsonObject{{"@type", "messageLinkInfo"},
                                  {"chat_id", 77},
                                  {"message", QJsonObject{{"@type", "message"}, {"id", 45 << 20}, {"chat_id", 77}}}}}}),
         {QStringLiteral("chat 77@%1").arg(45 << 20)},
         {kLinkType, "getMessageLinkInfo"}},
        {"phone number",
         "https://t.me/+15551234",
         classified(linkType("internalLinkTypeUserPhoneNumber", {{"phone_number", "15551234"}}),
                    {{"searchUserByPhoneNumber", user(5)}, {"createPrivateChat:5", chatObject(55)}}),
         {"chat 55"},
         {kLinkType, "searchUserByPhoneNumber", "createPrivateChat"}},
        {"invite to an accessible chat",
         "https://t.me/+AbCdEf",
         classified(linkType("internalLinkTypeChatInvite", {{"invite_link", "x"}}),
                    {{"checkChatInviteLink", QJsonObject{{"@type", "chatInviteLinkInfo"}, {"chat_id", 88}}}}),
         {"chat 88"},
         {kLinkType, "checkChatInviteLink"}},
        {"invite to a new group",
         "https://t.me/joinchat/AbCdEf",
         classified(
             linkType("internalLinkTypeChatInvite", {{"invite_link", "x"}}),
             {{"checkChatInviteLink", QJsonObject{{"@type", "chatInviteLinkInfo"}, {"chat_id", 0}, {"title", "Club"}}},
              {"joinChatByInviteLink", chatObject(89)}}),
         {"confirm linkHandlerJoin", "chat 89"},
         {kLinkType, "checkChatInviteLink", "joinChatByInviteLink"}},
        {"invite declined",
         "https://t.me/joinchat/AbCdEf",
         classified(linkType("internalLinkTypeChatInvite", {{"invite_link", "x"}}),
                    {{"checkChatInviteLink", QJsonObject{{"@type", "chatInviteLinkInfo"}, {"chat_id", 0}}}}),
         {"confirm linkHandlerJoin"},
         {kLinkType, "checkChatInviteLink"},
         {},
         false},
        {"folder invite",
         "https://t.me/addlist/AbC",
         classified(linkType("internalLinkTypeChatFolderInvite", {{"invite_link", "x"}}),
                    {{"checkChatFolderInviteLink",
                      QJsonObject{{"@type", "chatFolderInviteLinkInfo"}, {"missing_chat_ids", QJsonArray{1, 2}}}},
                     {"addChatFolderByInviteLink", ok()}}),
         {"confirm linkHandlerJoin", "root"},
         {kLinkType, "checkChatFolderInviteLink", "addChatFolderByInviteLink"}},
        {"folder invite that fails",
         "https://t.me/addlist/AbC",
         classified(linkType("internalLinkTypeChatFolderInvite", {{"invite_link", "x"}}),
                    {{"checkChatFolderInviteLink", QJsonObject{{"@type", "chatFolderInviteLinkInfo"}}}}),
         {"confirm linkHandlerJoin", "toast linkHandlerFolderJoinFailed"},
         {kLinkType, "checkChatFolderInviteLink", "addChatFolderByInviteLink"}},
        {"bot start without autostart",
         "https://t.me/some_bot?start=x",
         classified(linkType("internalLinkTypeBotStart",
                             {{"bot_username", "some_bot"}, {"start_parameter", "x"}, {"autostart", false}}),
                    {{"searchPublicChat:some_bot", chatObject(60, 6)}}),
         {"chat 60"},
         {kLinkType, "searchPublicChat"}},
        {"bot start with autostart",
         "https://t.me/some_bot?start=x",
         classified(linkType("internalLinkTypeBotStart",
                             {{"bot_username", "some_bot"}, {"start_parameter", "x"}, {"autostart", true}}),
                    {{"searchPublicChat:some_bot", chatObject(60, 6)},
                     {"sendBotStartMessage", QJsonObject{{"@type", "message"}}}}),
         {"chat 60"},
         {kLinkType, "searchPublicChat", "sendBotStartMessage"}},
        {"bot start in a picked group",
         "https://t.me/some_bot?startgroup",
         classified(
             linkType("internalLinkTypeBotStartInGroup", {{"bot_username", "some_bot"}, {"start_parameter", ""}}),
             {{"searchPublicChat:some_bot", chatObject(60, 6)}, {"sendMessage", QJsonObject{{"@type", "message"}}}}),
         {"pick chatPickerChooseChat", "chat 70"},
         {kLinkType, "searchPublicChat", "sendMessage"},
         {},
         true,
         70},
        {"bot start in group, picker dismissed",
         "https://t.me/some_bot?startgroup",
         classified(
             linkType("internalLinkTypeBotStartInGroup", {{"bot_username", "some_bot"}, {"start_parameter", ""}}),
             {{"searchPublicChat:some_bot", chatObject(60, 6)}}),
         {"pick chatPickerChooseChat"},
         {kLinkType, "searchPublicChat"}},
        {"shared draft",
         "https://t.me/share?url=x",
         classified(linkType("internalLinkTypeMessageDraft", {{"text", formatted("hello")}}),
                    {{"setChatDraftMessage", ok()}}),
         {"pick topicChatShare", "chat 71"},
         {kLinkType, "setChatDraftMessage"},
         {},
         true,
         71},
        {"saved messages",
         "tg://settings/saved",
         classified(linkType("internalLinkTypeSavedMessages"),
                    {{"getOption:my_id", QJsonObject{{"@type", "optionValueInteger"}, {"value", "5"}}},
                     {"createPrivateChat:5", chatObject(500)}}),
         {"chat 500"},
         {kLinkType, "getOption", "createPrivateChat"}},
        {"sticker set",
         "https://t.me/addstickers/Cats",
         classified(linkType("internalLinkTypeStickerSet", {{"sticker_set_name", " Cats "}}),
                    {{"searchStickerSet:Cats", QJsonObject{{"@type", "stickerSet"}, {"id", "900"}}}}),
         {"stickers 900"},
         {kLinkType, "searchStickerSet"}},
        {"search", "tg://search", classified(linkType("internalLinkTypeSearch")), {"search"}, {kLinkType}},
        {"login code, confirmed",
         "https://t.me/login/12345",
         classified(linkType("internalLinkTypeAuthenticationCode", {{"code", "12345"}}),
                    {{"checkAuthenticationCode", ok()}}),
         {"confirm linkHandlerLoginCodeTitle"},
         {kLinkType, "checkAuthenticationCode"}},
        {"login code, refused",
         "https://t.me/login/12345",
         classified(linkType("internalLinkTypeAuthenticationCode", {{"code", "12345"}})),
         {"confirm linkHandlerLoginCodeTitle"},
         {kLinkType},
         {},
         false},
        {"user token",
         "https://t.me/contact/tok",
         classified(linkType("internalLinkTypeUserToken", {{"token", "tok"}}),
                    {{"searchUserByToken", user(8)}, {"createPrivateChat:8", chatObject(80)}}),
         {"chat 80"},
         {kLinkType, "searchUserByToken", "createPrivateChat"}},
        {"direct messages",
         "https://t.me/chan?direct",
         classified(linkType("internalLinkTypeDirectMessagesChat", {{"channel_username", "chan_dm"}}),
                    {{"searchPublicChat:chan_dm", chatObject(90)}}),
         {"chat 90"},
         {kLinkType, "searchPublicChat"}},
        {"business chat",
         "https://t.me/m/abc",
         classified(linkType("internalLinkTypeBusinessChat", {{"link_name", "abc"}}),
                    {{"getBusinessChatLinkInfo",
                      QJsonObject{{"@type", "businessChatLinkInfo"}, {"chat_id", 91}, {"text", formatted("hi")}}},
                     {"setChatDraftMessage", ok()}}),
         {"chat 91"},
         {kLinkType, "getBusinessChatLinkInfo", "setChatDraftMessage"}},
        {"proxy classified by TDLib",
         "tg://http?server=h.example&port=8080",
         classified(linkType("internalLinkTypeProxy",
                             {{"proxy",
                               QJsonObject{{"@type", "proxy"},
                                           {"server", "h.example"},
                                           {"port", 8080},
                                           {"type", QJsonObject{{"@type", "proxyTypeHttp"}}}}}})),
         {"sheet HTTP h.example:8080"},
         {kLinkType}},
        {"proxy type without a proxy",
         "tg://http?server=h",
         classified(linkType("internalLinkTypeProxy")),
         {"toast proxyAddFailed"},
         {kLinkType}},
        {"local proxy link", "https://t.me/socks?server=1.2.3.4&port=1080", {}, {"sheet SOCKS5 1.2.3.4:1080"}, {}},
        {"settings: add proxy",
         "tg://settings/data",
         classified(
             linkType("internalLinkTypeSettings",
                      {{"section",
                        QJsonObject{{"@type", "settingsSectionDataAndStorage"}, {"subsection", "proxy/add-proxy"}}}})),
         {"proxy-settings add"},
         {kLinkType}},
        {"settings: proxy screen",
         "tg://settings/data",
         classified(
             linkType("internalLinkTypeSettings",
                      {{"section", QJsonObject{{"@type", "settingsSectionDataAndStorage"}, {"subsection", "Proxy"}}}})),
         {"proxy-settings"},
         {kLinkType}},
        {"settings: other",
         "tg://settings/privacy",
         classified(linkType("internalLinkTypeSettings",
                             {{"section", QJsonObject{{"@type", "settingsSectionPrivacyAndSecurity"}}}})),
         {"toast linkHandlerUnsupportedTelegramLink"},
         {kLinkType}},
        {"QR login",
         "tg://login?token=abc",
         classified(linkType("internalLinkTypeQrCodeAuthentication"),
                    {{"confirmQrCodeAuthentication", QJsonObject{{"@type", "session"}}}}),
         {"confirm loginQrCodeTitle"},
         {kLinkType, "confirmQrCodeAuthentication"}},
        {"mini app",
         "https://t.me/some_bot/app",
         classified(linkType("internalLinkTypeWebApp", {{"bot_username", "some_bot"}, {"web_app_short_name", "app"}})),
         {"miniapp some_bot/app"},
         {kLinkType}},
        {"main mini app",
         "https://t.me/some_bot?startapp",
         classified(linkType("internalLinkTypeMainWebApp", {{"bot_username", "some_bot"}})),
         {"miniapp some_bot"},
         {kLinkType}},
        {"unknown deep link on the web",
         "https://t.me/whatever/x/y",
         classified(linkType("internalLinkTypeUnknownDeepLink")),
         {"open https://t.me/whatever/x/y"},
         {kLinkType}},
        {"unknown tg deep link",
         "tg://whatever",
         classified(linkType("internalLinkTypeUnknownDeepLink")),
         {"toast linkHandlerOpenTelegramLinkFailed"},
         {kLinkType}},

        // TDLib does not know the link: the local parser, then the browser.
        {"private post", "https://t.me/c/123/45", {}, {"chat -100123@45"}, {kLinkType}},
        {"private post, leading zeros", "https://t.me/c/00123/45", {}, {"chat -100123@45"}, {kLinkType}},
        {"private channel without post", "https://t.me/c/123", {}, {"open https://t.me/c/123"}, {kLinkType}},
        {"private post with a bad number", "https://t.me/c/12x/4", {}, {"open https://t.me/c/12x/4"}, {kLinkType}},
        {"two-letter name", "https://t.me/ab", {}, {"open https://t.me/ab"}, {kLinkType}},
        {"hyphenated name", "https://t.me/ab-cd", {}, {"open https://t.me/ab-cd"}, {kLinkType}},
        {"32-letter name at a post",
         "https://t.me/" + name32 + "/7",
         {{"searchPublicChat:" + name32, chatObject(33)}},
         {"chat 33@7"},
         {kLinkType, "searchPublicChat"}},
        {"33-letter name", "https://t.me/" + name33, {}, {"open https://t.me/" + name33}, {kLinkType}},
        {"name that does not resolve",
         "https://t.me/nobody_here",
         {},
         {"open https://t.me/nobody_here"},
         {kLinkType, "searchPublicChat"}},
        {"very long service link", longService, {}, {"open " + longService}, {kLinkType}},
        {"invite hash", "https://t.me/+AbCdEf", {}, {"open https://t.me/+AbCdEf"}, {kLinkType}},
        {"mention link",
         "tg://user?id=12",
         {{"createPrivateChat:12", chatObject(120)}},
         {"chat 120"},
         {kLinkType, "createPrivateChat"}},
        {"mention link with a bad id",
         "tg://user?id=abc",
         {},
         {"toast linkHandlerOpenTelegramLinkFailed"},
         {kLinkType}},
        {"resolve with post",
         "tg://resolve?domain=durov_fan&post=5",
         {{"searchPublicChat:durov_fan", chatObject(77)}},
         {"chat 77@5"},
         {kLinkType, "searchPublicChat"}},
        {"type outside the table",
         "https://t.me/durov_fan",
         classified(linkType("internalLinkTypeTheme", {{"theme_name", "x"}}),
                    {{"searchPublicChat:durov_fan", chatObject(77)}}),
         {"chat 77"},
         {kLinkType, "searchPublicChat"}},
    };
    // The rows share one handler and one fixture, so whatever a row may have changed is set again
    // before its link is opened.
    for (const LinkCase &c : cases) {
        // Puts the row's name into the failure messages of this pass; the checks below are the
        // same lines for each row and would not tell which one failed.
        SCOPED_TRACE(c.name);
        // Must come before the two replies are set, because it replaces the whole record, replies
        // included.
        record = LinkRecord();
        record.confirmAnswer = c.confirm;
        record.pickAnswer = c.pick;
        // Replaces the answers of the previous row as a whole. A classification left over from it
        // would keep later rows from reaching the local parser.
        answers = c.answers;
        // Returns the methods requested during this call, so the requests of earlier rows do not
        // appear in the comparison.
        const QStringList sent = open(c.link, c.shown);
        // Order counts, as a question must come before the action it guards. An empty list is a
        // claim too: a name that TDLib classified but cannot find gives no event, while the same
        // name without a classification ends in the browser.
        EXPECT_EQ(record.events, c.events);
        // The comparison is exact, so it also catches a request sent too early. After a refused
        // login code the list must end before checkAuthenticationCode, and after a declined invite
        // before joinChatByInviteLink.
        EXPECT_EQ(sent, c.requests);
    }
}

// The table compares method names only; this test looks at the arguments sent with them.
TEST_F(LinkTest, RequestsCarryTheNormalisedLinkAndTheSchemaFields)
{
    // No answers are set, since only the classification request matters here. By then http has
    // become https and T.ME has become t.me.
    open("http://T.ME/durov_fan");
    EXPECT_EQ(lastRequest(kLinkType)["link"].toString(), "https://t.me/durov_fan");
    // A tg link reaches TDLib with its case kept, unlike the host of a web link.
    open("TG://resolve?domain=x");
    EXPECT_EQ(lastRequest(kLinkType)["link"].toString(), "TG://resolve?domain=x");

    // The draft of a link: trimmed text, the time now.
    answers
        = classified(linkType("internalLinkTypePublicChat", {{"chat_username", "durov_fan"}, {"draft_text", " hi "}}),
                     {{"searchPublicChat:durov_fan", chatObject(77)}, {"setChatDraftMessage", ok()}});
    // The draft text is taken from draft_text in the classification. The spaces around hi exist
    // only there, not in the link, so they make the trimming visible.
    open("https://t.me/durov_fan?text=hi");
    // Reads the latest request of this method, so the links opened earlier in the test do not
    // disturb it.
    const QJsonObject draft = lastRequest("setChatDraftMessage")["draft_message"].toObject();
    // The path follows the nesting of the request: the draft's content holds a formatted text,
    // whose own string is again called text.
    EXPECT_EQ(draft["content"].toObject()["text"].toObject()["text"].toString(), "hi");
    // The date in the request and this reading are taken at different moments, so a gap of up to
    // five seconds is accepted.
    EXPECT_NEAR(draft["date"].toDouble(), double(QDateTime::currentSecsSinceEpoch()), 5);

    // A bot started in a group without a parameter gets the start command by name.
    answers = classified(
        linkType("internalLinkTypeBotStartInGroup", {{"bot_username", "some_bot"}}),
        {{"searchPublicChat:some_bot", chatObject(60, 6)}, {"sendMessage", QJsonObject{{"@type", "message"}}}});
    // The group the user picks. Without a value the picker would count as dismissed and no message
    // would be sent.
    record.pickAnswer = 70;
    open("https://t.me/some_bot?startgroup");
    const QJsonObject sent = lastRequest("sendMessage");
    // The start command goes to the picked group, 70, and not to chat 60, which the bot's name
    // resolved to.
    EXPECT_EQ(sent["chat_id"].toInteger(), 70);
    // In a group the suffix after @ addresses the command to one bot, as several may be listening.
    EXPECT_EQ(sent["input_message_content"].toObject()["text"].toObject()["text"].toString(), "/start@some_bot");

    // A folder join adds the chats the user has not joined yet.
    answers = classified(linkType("internalLinkTypeChatFolderInvite"),
                         {{"checkChatFolderInviteLink",
                           QJsonObject{{"@type", "chatFolderInviteLinkInfo"}, {"missing_chat_ids", QJsonArray{1, 2}}}},
                          {"addChatFolderByInviteLink", ok()}});
    open("https://t.me/addlist/AbC");
    // The ids are those of missing_chat_ids, in the same order. The parentheses around the array
    // are needed because the preprocessor would otherwise split the macro's arguments at the comma
    // inside the braces.
    EXPECT_EQ(lastRequest("addChatFolderByInviteLink")["chat_ids"].toArray(), (QJsonArray{1, 2}));
}

TEST_F(LinkTest, ConfirmationShowsTheRealTargetInAsciiForm)
{
    // The second letter of the target's host is Cyrillic, while the label has a Latin one. They
    // look alike, yet the label names another site, so a question is due.
    open(QStringLiteral("https://b\u0430nk.example/login"), "https://bank.example/login");
    // Only the first event is fixed here; what follows a granted question is checked in the table.
    EXPECT_EQ(record.events.first(), "confirm linkHandlerOpenLinkTitle");
    // In ASCII form the foreign letter turns the name into xn--bnk-6cd, which a reader can tell
    // apart from bank.
    EXPECT_TRUE(context->lastMessage.contains("https://xn--bnk-6cd.example/login"))
        << context->lastMessage.toStdString();
}

TEST_F(LinkTest, GoneViewStillOpensChatsButAsksNothing)
{
    // Plays a view that is no longer there, so no question can be put to the user. It holds for
    // each link of this test, because only the events are cleared later.
    record.mounted = false;
    // A chat_id of 0 stands for a chat the user cannot open yet, which would call for the join
    // question.
    answers = classified(linkType("internalLinkTypeChatInvite"),
                         {{"checkChatInviteLink", QJsonObject{{"@type", "chatInviteLinkInfo"}, {"chat_id", 0}}}});
    // The handler stops after the classification and does not send checkChatInviteLink, although
    // an answer to it is ready.
    EXPECT_EQ(open("https://t.me/+AbCdEf"), (QStringList{kLinkType}));
    EXPECT_TRUE(record.events.isEmpty());

    answers = classified(linkType("internalLinkTypePublicChat", {{"chat_username", "durov_fan"}}),
                         {{"searchPublicChat:durov_fan", chatObject(77)}});
    // Opening a public chat needs no question, so a missing view does not hold it up.
    open("https://t.me/durov_fan");
    EXPECT_EQ(record.events, QStringList{"chat 77"});

    // No dialog can be shown, so an outside link whose label differs is not opened.
    record.events.clear();
    // The label and the target name different hosts. A question that cannot be asked must count as
    // refused, not as granted.
    open("https://evil.example", "https://bank.example");
    EXPECT_TRUE(record.events.isEmpty());
}

// A link from outside the app reaches the system only after a question, whatever it shows;
// the service's own links open as from inside.
TEST_F(LinkTest, LinkFromOutsideAsksBeforeTheSystemOpensIt)
{
    // Stays set for all the links below, so the last one shows that the service's own links are
    // exempt.
    context->setFromOutside(true);
    record.confirmAnswer = false;
    // No label is passed, so the question can only come from the flag set above.
    open("https://example.com/page");
    EXPECT_EQ(record.events, QStringList{"confirm linkHandlerOpenLinkTitle"});
    // Counts the attempts to hand a link to the system, which proves that it was held back and not
    // just missing from the events.
    EXPECT_EQ(record.externalAttempts, 0);

    // Clears the events but not externalAttempts, which is still 0 here, so the count of 1 below
    // belongs to the second opening.
    record.events.clear();
    record.confirmAnswer = true;
    open("https://example.com/page");
    EXPECT_EQ(record.events.first(), "confirm linkHandlerOpenLinkTitle");
    // One attempt is enough when the system takes the link.
    EXPECT_EQ(record.externalAttempts, 1);

    record.events.clear();
    answers = classified(linkType("internalLinkTypePublicChat", {{"chat_username", "durov_fan"}}),
                         {{"searchPublicChat:durov_fan", chatObject(77)}});
    open("tg://resolve?domain=durov_fan");
    // The chat opens inside the app and nothing goes to the system, so there is no question even
    // with the flag set.
    EXPECT_EQ(record.events, QStringList{"chat 77"});
}

TEST_F(LinkTest, DefaultOpenerSaysTheLinkCannotBeOpenedYet)
{
    // The handler must still work after this: each action below ends in a message instead of a
    // screen.
    handler->setOpener(nullptr);
    // The rows reach the opener in different ways: a search, a chat, a mini app and a draft that
    // needs a chat first. The chat row brings a second answer because its name has to resolve
    // before there is a chat to open.
    const std::pair<QJsonObject, Answers> cases[] = {
        {linkType("internalLinkTypeSearch"), {}},
        {linkType("internalLinkTypePublicChat", {{"chat_username", "durov_fan"}}),
         {{"searchPublicChat:durov_fan", chatObject(77)}}},
        {linkType("internalLinkTypeMainWebApp", {{"bot_username", "b"}}), {}},
        {linkType("internalLinkTypeMessageDraft", {{"text", formatted("x")}}), {}},
    };
    for (const auto &[type, more] : cases) {
        // Removes the toast of the previous row, which would otherwise be counted again.
        record.events.clear();
        answers = classified(type, more);
        // The link is the same for each row, so only the type in TDLib's answer decides which
        // action is tried.
        open("https://t.me/x");
        // Exactly one toast is allowed; an action that cannot be carried out must not add a second
        // message.
        EXPECT_EQ(record.events, QStringList{"toast linkHandlerUnsupportedTelegramLink"})
            << type["@type"].toString().toStdString();
    }
}

TEST_F(LinkTest, RefusedByThePlatformAfterTwoAttempts)
{
    // Makes the attempts to hand the link to the system fail.
    record.externalWorks = false;
    open("https://example.com");
    // A refusal is followed by one more attempt and then the handler gives up, so the count is 2
    // and not 1.
    EXPECT_EQ(record.externalAttempts, 2);
    // The user is told once, after the last attempt, not once per attempt.
    EXPECT_EQ(record.events, QStringList{"toast linkHandlerCannotOpenLink"});
}

TEST_F(LinkTest, UnansweredStepEndsWithAMessage)
{
    // Created before the link is opened, so that it is in place when the wait for TDLib begins.
    FakeClock clock;
    // Silence is not the same as a link TDLib does not know. An unknown link goes on to the local
    // parser and the browser, while a missing reply must end in a failure message.
    fake.neverAnswer(kLinkType);
    open("https://t.me/durov_fan");
    EXPECT_EQ(record.events, QStringList{"toast linkHandlerOpenTelegramLinkFailed"});
}

TEST_F(LinkTest, ThemePackIsAppliedOnlyAfterConfirmation)
{
    // Only the appearance mode is set; the other settings of the pack keep their defaults.
    ThemePack pack;
    pack.appearanceMode = QStringLiteral("dark");
    // Built by the pack itself, so the test does not depend on how the link is written.
    const QString link = pack.toShareLink();
    // A theme link is recognised locally, so TDLib gets no request, not even the one for
    // classification.
    EXPECT_TRUE(open(link).isEmpty());
    // The question comes first, then the theme is applied, and the toast reports it last.
    EXPECT_EQ(record.events, (QStringList{"confirm themePackApplyTitle", "theme", "toast themePackApplied"}));
    // Drops the events of the first opening too, so the list below belongs to the second one
    // alone.
    record = LinkRecord();
    record.confirmAnswer = false;
    open(link);
    // After a refusal there may be neither a theme event nor a toast.
    EXPECT_EQ(record.events, QStringList{"confirm themePackApplyTitle"});
}
