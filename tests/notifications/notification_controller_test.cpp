/*
 * Checks when a new message becomes a desktop notification, what text it carries and what a click
 * on it does. A scripted world pushes updateNewMessage through a TdClient, the controller looks
 * the chat up with getChat, and a notification server on the session bus records what is raised.
 * Clicks on that server go back through the controller to the shared ChatDeepLinkController, where
 * the tests take the request. Silence cannot be waited for, so tests of it push a message that
 * does notify afterwards and count. The last two tests check body cutting and the deep-link
 * controller alone.
 */
#include "notifications/chat_deep_link_controller.h"
#include "notifications/freedesktop_notification_service.h"
#include "notifications/notification_controller.h"
#include "platform/preferences.h"
#include "settings/keyword_blocker.h"
#include "support/await_task.h"
#include "support/decoy_lock.h"
#include "support/fake_td.h"
#include "support/notification_server.h"
#include "support/scripted_client.h"
#include "support/test_wait.h"
#include "td_objects.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"
#include "world_builder.h"
#include "world_ids.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr qint64 kScriptedChat = 777001;

// The signed-in world, the notification server on the session bus, and a controller over
// the freedesktop service with the app in the background.
class NotificationControllerTest : public testing::Test {
protected:
    // The order matters: the server is on the bus before the controller starts, the blocked
    // keyword is stored before KeywordBlocker gets the preferences, and the client has the world's
    // unread counts before the getChat answer is replaced.
    void SetUp() override
    {
        server = std::make_unique<NotificationServer>();
        ASSERT_TRUE(server->isRegistered()) << "no session bus";
        fakeTd().world().load(standardWorld());
        prefs->setStringList(QStringLiteral("spamBlockKeywords"), {QStringLiteral("casino")});
        KeywordBlocker::shared().initialize(prefs);
        client = std::make_unique<TdClient>(scriptedClientOptions(prefs, dir.path()));
        awaitTask(client->start());
        ASSERT_TRUE(waitUntil([&] { return client->unreadCountsForActiveSlot().messageCount > 0; }));
        // A chat of the test's own, whose notification settings each case chooses.
        fakeTd().respond("getChat", [this](int, const QJsonObject &r) -> std::optional<QJsonObject> {
            if (r.value("chat_id").toInteger() != kScriptedChat) {
                const QJsonObject chat = fakeTd().world().chat(r.value("chat_id").toInteger());
                if (chat.isEmpty())
                    return td::obj("error", {{"code", 400}, {"message", "Chat not found"}});
                return chat;
            }
            // The scripted fields are read at each request, so a change to them counts from the
            // next getChat on.
            if (scriptedChatGone)
                return td::obj("error", {{"code", 400}, {"message", "Chat not found"}});
            // use_default_mute_for stays true throughout, so in these tests mute_for alone makes
            // the chat muted.
            return td::obj("chat",
                           {{"id", kScriptedChat},
                            {"title", scriptedTitle},
                            {"notification_settings",
                             td::obj("chatNotificationSettings",
                                     {{"use_default_mute_for", true}, {"mute_for", scriptedMuteFor}})}});
        });
        controller = std::make_unique<NotificationController>(client.get());
        controller->start();
        controller->setForeground(false);
        client->updates().subscribe(&updatesSeen, {"updateNewMessage"}, [this](const QJsonObject &) { ++newMessages; });
        // The deep-link controller is shared by the whole process, so a request left by an earlier
        // test would look like one of this test.
        ChatDeepLinkController::shared().consumePending();
    }

    void TearDown() override
    {
        // The controller was built on a raw pointer to the client, so it goes before the client is
        // shut down.
        controller.reset();
        ChatDeepLinkController::shared().consumePending();
        client->shutdown();
    }

    // A new message of the scripted chat, as TDLib sends it.
    void pushMessage(const QJsonObject &content, bool outgoing = false, qint64 id = 5000)
    {
        QJsonObject message = td::obj("message",
                                      {{"id", id},
                                       {"chat_id", kScriptedChat},
                                       {"sender_id", td::senderUser(world::kDana)},
                                       {"is_outgoing", outgoing},
                                       {"date", 1700000000}});
        if (!content.isEmpty())
            message.insert("content", content);
        const int before = newMessages;
        fakeTd().push(client->activeClientId(), td::obj("updateNewMessage", {{"message", message}}));
        // Waits for delivery only. The controller's decision may still hang on a getChat, so
        // callers wait again for a notification or call flush(). A failed assertion here returns
        // from this helper, not from the test.
        ASSERT_TRUE(waitUntil([&] { return newMessages > before; }));
    }

    static QJsonObject text(const QString &t) { return td::textContent(td::formattedText(t)); }

    // Pushes a message that does notify and waits for it, so that everything pushed before
    // it has been decided.
    void flush()
    {
        const qsizetype before = server->notifications().size();
        // Unmutes the chat, or the flush message would stay silent itself. The chat stays unmuted
        // afterwards.
        scriptedMuteFor = 0;
        pushMessage(text(QStringLiteral("flush")));
        ASSERT_TRUE(waitUntil([&] { return server->notifications().size() > before; }));
        ASSERT_EQ(server->notifications().last().body, QStringLiteral("flush"));
    }

    QTemporaryDir dir;
    std::shared_ptr<Preferences> prefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<TdClient> client;
    std::unique_ptr<NotificationServer> server;
    std::unique_ptr<NotificationController> controller;
    QObject updatesSeen;
    int newMessages = 0;
    QString scriptedTitle = QStringLiteral("Trail crew");
    qint64 scriptedMuteFor = 0;
    bool scriptedChatGone = false;
};

} // namespace

// Which new messages raise a notification, and with what text.
TEST_F(NotificationControllerTest, RaisesOneNotificationPerUnmutedIncomingMessageInTheBackground)
{
    const QJsonObject photo
        = td::photoContent(td::file(91, 1000, QString(), false), td::file(92, 100, QString(), false), 800, 600);
    // Each line break becomes one blank, a carriage return with its line feed included, and the
    // ends are trimmed. Text of blanks only leaves nothing and falls back to [Message]. The
    // keyword is stored as casino and matches CASINO, so case does not count.
    const struct {
        const char *what;
        QJsonObject content;
        qint64 muteFor;
        bool outgoing;
        std::optional<QString> body; // nothing: no notification
    } cases[] = {
        {"plain text", text("Hello"), 0, false, QStringLiteral("Hello")},
        {"line breaks become blanks", text("  Two\nlines\r\nhere \n"), 0, false, QStringLiteral("Two lines here")},
        {"only blanks", text(" \n \n "), 0, false, QStringLiteral("[Message]")},
        {"photo without caption", photo, 0, false, TDParse::messageText(photo)},
        {"muted for good", text("Muted"), 2147483647, false, std::nullopt},
        {"muted for a minute", text("Muted"), 60, false, std::nullopt},
        {"outgoing", text("Mine"), 0, true, std::nullopt},
        {"keyword", text("Best CASINO bonus"), 0, false, std::nullopt},
        {"no content", QJsonObject(), 0, false, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype before = server->notifications().size();
        scriptedMuteFor = c.muteFor;
        pushMessage(c.content, c.outgoing);
        if (c.body) {
            ASSERT_TRUE(waitUntil([&] { return server->notifications().size() == before + 1; }));
            EXPECT_EQ(server->notifications().last().summary, "Trail crew");
            EXPECT_EQ(server->notifications().last().body, *c.body);
            EXPECT_EQ(server->notifications().last().appName, "Vesk");
            // A notification server invokes the action named default when the notification itself
            // is clicked, so a click depends on it.
            EXPECT_TRUE(server->notifications().last().actions.contains("default"));
        } else {
            // The flush message has to be the only new notification; a second one would come from
            // the case itself.
            flush();
            EXPECT_EQ(server->notifications().size(), before + 1);
        }
    }
    // An empty text on both sides would have let the photo case pass.
    EXPECT_FALSE(TDParse::messageText(photo).isEmpty());

    // Chats of the world: a muted one stays silent, an unmuted one notifies with its title.
    const qsizetype before = server->notifications().size();
    // The muted message goes first: when Dana's has shown, Fay's has had its turn, and exactly one
    // more notification means it stayed silent.
    fakeTd().world().pushIncomingMessage(world::kFayChat, td::senderUser(world::kFay), text("From a muted chat"));
    fakeTd().world().pushIncomingMessage(world::kDanaChat, td::senderUser(world::kDana), text("From Dana"));
    ASSERT_TRUE(waitUntil([&] { return server->notifications().size() == before + 1; }));
    EXPECT_EQ(server->notifications().last().body, "From Dana");
    EXPECT_EQ(server->notifications().last().summary,
              fakeTd().world().chat(world::kDanaChat).value("title").toString());
}

TEST_F(NotificationControllerTest, StaysSilentInTheForegroundAndForChatsItCannotRead)
{
    controller->setForeground(true);
    pushMessage(text("Seen already"));
    // The message has been delivered by now, and going to the background must not raise it
    // afterwards.
    controller->setForeground(false);
    scriptedChatGone = true;
    pushMessage(text("Of a deleted chat"));
    scriptedChatGone = false;
    flush();
    EXPECT_EQ(server->notifications().size(), 1);
}

// Opened with the decoy PIN no message raises a notification, and one shown before opens
// nothing; both come back when the state ends.
TEST_F(NotificationControllerTest, TheDecoyStateRaisesNoneAndOpensNone)
{
    FakeDecoyState decoy;
    controller->setDecoyState(&decoy);
    pushMessage(text("Before"), false, 7001);
    // openCount reaches 1 when the controller knows the id the server gave out; until then a click
    // could not be matched to its chat.
    ASSERT_TRUE(waitUntil([&] { return controller->openCount() == 1; }));
    const quint32 before = server->notifications().first().id;

    decoy.set(true);
    pushMessage(text("Hidden"), false, 7002);
    QSignalSpy clicks(controller.get(), &NotificationController::clicked);
    server->click(before);
    // The click is still announced in this state and only the opening is held back, so the signal
    // tells that the click has arrived.
    ASSERT_TRUE(clicks.wait());
    // A round trip through the client after the click: a getChat started by the click would have
    // gone out before this one, so its request should be pending by now.
    awaitTask(client->query(td::obj("getChat", {{"chat_id", kScriptedChat}})));
    QCoreApplication::processEvents();
    EXPECT_FALSE(ChatDeepLinkController::shared().hasPending());

    decoy.set(false);
    flush();
    QStringList bodies;
    for (const auto &n : server->notifications())
        bodies << n.body;
    // Ending the state does not raise what came in during it.
    EXPECT_EQ(bodies, (QStringList{"Before", "flush"}));
}

// A click opens the chat at the message, through the deep-link controller; only ids this
// run showed count, and a chat that can no longer be fetched opens under the app's name.
TEST_F(NotificationControllerTest, AClickOpensItsChatAtItsMessage)
{
    QSignalSpy requests(&ChatDeepLinkController::shared(), &ChatDeepLinkController::changed);
    // Each click of a notification of this run asks for the window, once.
    QSignalSpy clicks(controller.get(), &NotificationController::clicked);
    pushMessage(text("Open me"), false, 6001);
    ASSERT_TRUE(waitUntil([&] { return server->notifications().size() == 1; }));
    const quint32 id = server->notifications().first().id;
    ASSERT_TRUE(waitUntil([&] { return controller->openCount() == 1; }));

    // An id the controller did not raise: it counts neither as a click nor as a request.
    server->click(id + 100);
    // Renamed after the notification was shown, so the title below proves that the chat is fetched
    // again at the click.
    scriptedTitle = QStringLiteral("Trail crew, renamed");
    server->click(id);
    ASSERT_TRUE(waitUntil([&] { return ChatDeepLinkController::shared().hasPending(); }));
    const std::optional<ChatDeepLinkRequest> request = ChatDeepLinkController::shared().consumePending();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->chatId, kScriptedChat);
    EXPECT_EQ(request->messageId, std::optional<qint64>(6001));
    EXPECT_EQ(request->title, "Trail crew, renamed");
    EXPECT_EQ(requests.count(), 1);
    EXPECT_EQ(clicks.count(), 1);
    // The click uses the entry up, which is why a second click on the same id does nothing.
    EXPECT_EQ(controller->openCount(), 0);

    // Clicked twice: nothing.
    server->click(id);
    pushMessage(text("Gone soon"), false, 6002);
    ASSERT_TRUE(waitUntil([&] { return server->notifications().size() == 2 && controller->openCount() == 1; }));
    awaitTask(client->query(td::obj("getChat", {{"chat_id", world::kDanaChat}})));
    QCoreApplication::processEvents();
    EXPECT_FALSE(ChatDeepLinkController::shared().hasPending());
    EXPECT_EQ(requests.count(), 1);
    EXPECT_EQ(clicks.count(), 1);

    // Clicked after the chat went: it opens, titled with the app's name.
    scriptedChatGone = true;
    // getChat fails now, but the chat and message ids were kept with the notification, so only the
    // title needs replacing.
    server->click(server->notifications().last().id);
    ASSERT_TRUE(waitUntil([&] { return ChatDeepLinkController::shared().hasPending(); }));
    const std::optional<ChatDeepLinkRequest> gone = ChatDeepLinkController::shared().consumePending();
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->chatId, kScriptedChat);
    EXPECT_EQ(gone->messageId, std::optional<qint64>(6002));
    EXPECT_EQ(gone->title, "Vesk");
    EXPECT_EQ(controller->openCount(), 0);
}

// A server that reads markup gets the text escaped, so a message never formats itself.
TEST_F(NotificationControllerTest, EscapesTheBodyForAServerThatReadsMarkup)
{
    controller.reset();
    // Freed before the new one is made: with the assignment alone, the new server would be built
    // while the old one was still on the bus.
    server.reset();
    server = std::make_unique<NotificationServer>(
        QStringList{QStringLiteral("body"), QStringLiteral("body-markup"), QStringLiteral("actions")});
    ASSERT_TRUE(server->isRegistered());
    controller = std::make_unique<NotificationController>(client.get());
    controller->start();
    controller->setForeground(false);
    pushMessage(text("<b>bold</b> & <a href=\"x\">link</a>"));
    ASSERT_TRUE(waitUntil([&] { return server->notifications().size() == 1; }));
    EXPECT_EQ(server->notifications().first().body,
              "&lt;b&gt;bold&lt;/b&gt; &amp; &lt;a href=&quot;x&quot;&gt;link&lt;/a&gt;");
}

// A long message shows as its start, cut to what a notification holds; a keyword past the
// cut still silences it. A title that would reverse itself shows as typed.
TEST_F(NotificationControllerTest, CutsALongBodyAndKeepsTheTitleInOrder)
{
    scriptedTitle = QString(QChar(0x202E)) + QStringLiteral("gnp.exe");
    pushMessage(text(QString(100000, u'x')));
    ASSERT_TRUE(waitUntil([&] { return server->notifications().size() == 1; }));
    // The ellipsis counts towards the limit: kBodyLength - 1 letters and one U+2026 make exactly
    // kBodyLength.
    EXPECT_EQ(server->notifications().first().body,
              QString(NotificationController::kBodyLength - 1, u'x') + QChar(0x2026));
    EXPECT_EQ(server->notifications().first().summary, "gnp.exe");

    // The keyword check sees the full text and not the cut one: casino comes after 5000 letters.
    pushMessage(text(QString(5000, u'y') + QStringLiteral(" casino")));
    flush();
    EXPECT_EQ(server->notifications().size(), 2);
}

// A file name that reverses itself shows in the body as it is spelled.
TEST_F(NotificationControllerTest, AFileNameCannotReverseItsTypeInTheBody)
{
    // With the override U+202E left in, the name would be drawn as invoiceexe.pdf and hide that it
    // ends in exe.
    pushMessage(td::documentContent(td::file(40, 100, {}, false), QString("invoice\u202Efdp.exe"), "application/pdf"));
    ASSERT_TRUE(waitUntil([&] { return server->notifications().size() == 1; }));
    const QString body = server->notifications().first().body;
    EXPECT_TRUE(body.contains("invoicefdp.exe")) << body.toStdString();
    EXPECT_FALSE(body.contains(QChar(0x202E)));
}

TEST(NotificationBodyTest, CutsBetweenCharacters)
{
    const qsizetype n = NotificationController::kBodyLength;
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one character, 8 units
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
    // A body over n units keeps at most n - 1 and gains the ellipsis, and the cut moves back to
    // the end of a whole character. After n - 2 letters the cut falls inside the family, the flag
    // or the accented e, so all of that character goes. After n - 9 letters the 8 units of the
    // family end at n - 1, so it stays.
    const struct {
        const char *what;
        QString text;
        QString shown;
    } cases[] = {
        {"short", QStringLiteral("Hello"), QStringLiteral("Hello")},
        {"exactly the length", QString(n, u'a'), QString(n, u'a')},
        {"plain cut", QString(n + 1, u'a'), QString(n - 1, u'a') + QChar(0x2026)},
        {"emoji across the cut", QString(n - 2, u'a') + family, QString(n - 2, u'a') + QChar(0x2026)},
        {"flag across the cut", QString(n - 2, u'a') + flag + "b", QString(n - 2, u'a') + QChar(0x2026)},
        {"mark after the cut", QString(n - 2, u'a') + QStringLiteral("e\u0301bb"),
         QString(n - 2, u'a') + QChar(0x2026)},
        {"emoji before the cut", QString(n - 9, u'a') + family + "bbb", QString(n - 9, u'a') + family + QChar(0x2026)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NotificationController::shownBody(c.text), c.shown) << c.what;
    // One character longer than a whole body is cut, but not inside a surrogate pair.
    QString marks = QStringLiteral("a\u0301");
    // Each mark is a surrogate pair that joins onto the a, giving one character of 2 + 800 = 802
    // units with no earlier boundary to go back to.
    for (int i = 0; i < 400; ++i)
        marks += QStringLiteral("\U0001D167");
    const QString shown = NotificationController::shownBody(marks);
    EXPECT_LE(shown.size(), n);
    // The unit before the ellipsis must not be the first half of a pair. Dropping such a half
    // makes the body one unit shorter, hence at most n above.
    EXPECT_FALSE(shown.at(shown.size() - 2).isHighSurrogate());
    EXPECT_TRUE(marks.startsWith(shown.chopped(1)));
}

// The latest request wins and is handed out once.
TEST(ChatDeepLinkControllerTest, KeepsOnlyTheLatestRequestUntilTaken)
{
    ChatDeepLinkController links;
    QSignalSpy changed(&links, &ChatDeepLinkController::changed);
    EXPECT_FALSE(links.consumePending());
    links.openChat(1, 10, QStringLiteral("One"));
    // Replaces the first request though nobody has taken it; changed is still sent for both.
    links.openChat(2, std::nullopt, QStringLiteral("Two"));
    EXPECT_EQ(changed.count(), 2);
    // The struct takes chat, title and message, while openChat takes chat, message and title.
    EXPECT_EQ(links.consumePending(), (ChatDeepLinkRequest{2, QStringLiteral("Two"), std::nullopt}));
    EXPECT_FALSE(links.hasPending());
    EXPECT_FALSE(links.consumePending());
}
