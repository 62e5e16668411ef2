// The chat-completions client against a loopback stand-in: the request it sends, every
// failure code, and the limits of each phase.
#include "platform/app_errors.h"
#include "platform/preferences.h"
#include "settings/proxy_secret_store.h"
#include "summary/summary_api.h"
#include "summary/summary_controller.h"
#include "support/await_task.h"
#include "support/loopback_http_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The smallest answer the client accepts: one choice whose message holds the text.
QByteArray reply(const QString &content)
{
    const QJsonObject body{
        {"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"role", "assistant"}, {"content", content}}}}}}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// Gives a test a configured controller pointing at a loopback server. run returns the parsed
// summary or lets the failure through, code turns a failure into its text, and sentBody and
// userMessage look at what reached the server.
class SummaryApiTest : public testing::Test {
protected:
    void SetUp() override
    {
        controller = std::make_unique<SummaryController>(prefs, secrets, SummaryController::Deployment{"", ""});
        // The stored secrets are loaded to the end before a key is set, so that no load is still
        // under way when the key is written.
        awaitTask(controller->loadSecrets());
        controller->setBaseUrl(server.baseUrl() + "/v1");
        controller->setApiKey("sk-test");
    }
    // The second limit ends the wait for an answer that does not start, and the third the wait for
    // a body that stalls. Five seconds is ample on loopback, so a test shortens only the one it is
    // about.
    SummaryResult run(const QStringList &lines, const QString &title = "Team", const QString &range = "24 hours",
                      const QString &language = "en", WebRequest::Limits limits = {5s, 5s, 5s})
    {
        return awaitTask(SummaryApi::summarize(title, *controller, language, lines, range, limits));
    }
    // The failure's code, or "" when it succeeded or failed otherwise.
    QString code(const QStringList &lines, WebRequest::Limits limits = {5s, 5s, 5s})
    {
        // An empty result does not prove success, since other exceptions also end up as "". A test
        // that expects one of those has to call run itself.
        try {
            run(lines, "Team", "", "en", limits);
        } catch (const SummaryApiException &e) {
            return e.code();
        } catch (const std::exception &) {}
        return {};
    }
    QJsonObject sentBody(int i = 0) const { return QJsonDocument::fromJson(server.requests().at(i).body).object(); }
    QString userMessage(int i = 0) const
    {
        // The system prompt is message 0 and the chat's text is message 1.
        return sentBody(i).value("messages").toArray().at(1).toObject().value("content").toString();
    }

    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::unique_ptr<SummaryController> controller;
    LoopbackHttpServer server;
};

} // namespace

TEST_F(SummaryApiTest, SendsThePromptAndReadsTheReply)
{
    server.respond("/v1/chat/completions",
                   {200, reply("Title: Plans\n1. Trip on Friday\n2. Bring snacks\nTodo: book")});
    // The title, the range and the lines come with blanks around them and one line is empty, so
    // the request shows both the trimming and the dropping.
    const SummaryResult r = run({"  see you friday  ", "", "bring snacks"}, " Team ", " 24 hours ", "de");
    EXPECT_EQ(r.title(), "Plans");
    // The numbers in front of the points are taken off, so "1. Trip on Friday" is kept as "Trip on
    // Friday".
    EXPECT_EQ(r.bullets(), QStringList({"Trip on Friday", "Bring snacks"}));
    EXPECT_EQ(r.todo(), "book");

    ASSERT_EQ(server.requests().size(), 1);
    const LoopbackHttpServer::Request &sent = server.requests().first();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.header("authorization"), "Bearer sk-test");
    EXPECT_EQ(sent.header("content-type"), "application/json");
    EXPECT_EQ(sent.header("accept"), "application/json");
    // Compared as raw text because the order of the members matters here, and a parsed QJsonObject
    // sorts its keys.
    EXPECT_TRUE(sent.body.startsWith("{\"model\":\"gemma4\",\"temperature\":0.2,\"messages\":[{\"role\":\"system\""))
        << sent.body.toStdString();
    const QJsonArray messages = sentBody().value("messages").toArray();
    const QString system = messages.at(0).toObject().value("content").toString();
    EXPECT_TRUE(system.startsWith(
        "You summarize chat/group/channel message logs for a messenger app.\nReply in German only.\n"));
    EXPECT_TRUE(system.endsWith("Todo: <one short next action, or none>\nKeep each bullet under 40 words.\n"));
    EXPECT_EQ(system.count('\n'), 10);
    EXPECT_EQ(messages.at(1).toObject().value("role"), "user");
    EXPECT_EQ(userMessage(), "Chat name: Team\nTime range: 24 hours\nMessages:\nsee you friday\nbring snacks");
}

TEST_F(SummaryApiTest, LinesAreCutCappedAndHeadedAsTheyShouldBe)
{
    server.respond("/v1/chat/completions", {200, reply("plain answer")});
    controller->setBaseUrl(server.baseUrl() + "/v1///");
    // The limit is 280 characters: 281 are cut to 280 and get an ellipsis, while exactly 280 stay
    // as they are.
    QStringList lines{QString(281, 'a'), QString(280, 'b')};
    for (int i = 0; i < 120; ++i)
        lines << QString("line %1").arg(i) << "   ";
    const SummaryResult r = run(lines, "", "");
    EXPECT_EQ(r.raw(), "plain answer");
    EXPECT_FALSE(r.hasStructured());
    const QStringList sent = userMessage().split('\n');
    // One heading and 80 lines. The two long lines leave room for 78 numbered ones, 0 to 77. Blank
    // lines are dropped before the cap, otherwise they would take up half of that room.
    ASSERT_EQ(sent.size(), 81);
    EXPECT_EQ(sent[0], "Messages:");
    EXPECT_EQ(sent[1], QString(280, 'a') + QChar(0x2026));
    EXPECT_EQ(sent[2], QString(280, 'b'));
    EXPECT_EQ(sent[80], "line 77");
    // The slashes at the end of the base address are cut, so the path has no doubled ones.
    EXPECT_EQ(server.requests().first().path, "/v1/chat/completions");

    // Title and range have a heading each, and an empty one leaves out its own line only.
    run({"x"}, "Team", "");
    EXPECT_EQ(userMessage(1), "Chat name: Team\nMessages:\nx");
}

TEST(SummaryApiLanguage, ReplyLanguagesAndUiCodes)
{
    // Codes are matched with their case, so "DE" falls back to English just as the unsupported
    // "pt" does.
    const QList<QPair<QString, QString>> languages{{"zh", "Simplified Chinese"},
                                                   {"zhHant", "Traditional Chinese"},
                                                   {"zh-Hans", "Simplified Chinese"},
                                                   {"ja", "Japanese"},
                                                   {"pt", "English"},
                                                   {"DE", "English"}};
    for (const auto &[code, name] : languages)
        EXPECT_EQ(SummaryApi::replyLanguage(code), name) << code.toStdString();
    // For Chinese either the script or the region can select the traditional form, as in
    // zh_Hant_HK and zh_TW. For the other languages the region is dropped.
    const QList<QPair<QString, QString>> tags{{"zh_TW", "zhHant"}, {"zh_Hant_HK", "zhHant"}, {"zh_CN", "zhHans"},
                                              {"ko_KR", "ko"},     {"de_AT", "de"},          {"pt_BR", "en"},
                                              {"en_US", "en"}};
    for (const auto &[tag, code] : tags)
        EXPECT_EQ(summaryUiLanguageCode(tag), code) << tag.toStdString();
}

TEST_F(SummaryApiTest, EveryFailureCode)
{
    struct Case {
        const char *name;
        LoopbackHttpServer::Response answer;
        QString code;
    };
    // The codes tell the levels of the answer apart: no usable list of choices, an entry that is
    // no object, and an entry without text. An HTTP failure carries its status and body instead.
    // The error of 600 KiB is small enough to be read and is cut to 500 characters, while the 50
    // MB ones are refused for their size.
    const QList<Case> cases{
        {"401", {401, "{\"error\":\"bad key\"}"}, "HTTP 401: {\"error\":\"bad key\"}"},
        {"a JSON list", {200, "[1]"}, "invalid_response"},
        {"no choices", {200, "{\"choices\":[]}"}, "empty_choices"},
        {"choices not a list", {200, "{\"choices\":{}}"}, "empty_choices"},
        {"a text as choice", {200, "{\"choices\":[\"hi\"]}"}, "invalid_choice"},
        {"blank content", {200, reply("   ")}, "empty_content"},
        {"no message", {200, "{\"choices\":[{\"text\":\"x\"}]}"}, "empty_content"},
        {"a redirect is not followed", {307, "moved"}, "HTTP 307: moved"},
        // Huge answers are refused unread, and an error's body is cut short in its code.
        {"a 50 MB answer", {200, QByteArray(50 * 1024 * 1024, 'x')}, "response_too_large"},
        {"a 50 MB error", {500, QByteArray(50 * 1024 * 1024, 'x'), "text/plain"}, "response_too_large"},
        {"a long error",
         {500, QByteArray(600 * 1024, 'e'), "text/plain"},
         "HTTP 500: " + QString(500, u'e') + QChar(0x2026)},
    };
    for (const Case &k : cases) {
        server.respond("/v1/chat/completions", k.answer);
        EXPECT_EQ(code({"hello"}), k.code) << k.name;
    }
    // A body that is not JSON fails with the decoder's own failure.
    server.respond("/v1/chat/completions", {200, "not json", "text/plain"});
    // The failure is no SummaryApiException, so code() would return "" for it and hide it.
    EXPECT_THROW(run({"hello"}), FormatError);
}

TEST_F(SummaryApiTest, NothingIsSentWithoutASetupLinesOrASafeAddress)
{
    EXPECT_EQ(code({"   ", "", "\t"}), "empty");
    // Plain http is accepted for the loopback server in the other tests but refused for a remote
    // host. The next case shows that being local does not help another scheme.
    controller->setBaseUrl("http://ai.example/v1");
    EXPECT_EQ(code({"hello"}), "insecure_url") << "the key goes in clear to another machine";
    controller->setBaseUrl("ftp://127.0.0.1/v1");
    EXPECT_EQ(code({"hello"}), "insecure_url");
    controller->setApiKey("");
    // The address is still the ftp one, so this also shows that a missing key is reported before a
    // bad address.
    EXPECT_EQ(code({"hello"}), "not_configured");
    EXPECT_TRUE(server.requests().isEmpty());

    // A base address of blanks is the (empty) default: not set up either.
    auto other = std::make_unique<SummaryController>(std::make_shared<MemoryPreferences>(), secrets,
                                                     SummaryController::Deployment{"", ""});
    other->setBaseUrl("   ");
    other->setApiKey("k");
    EXPECT_FALSE(other->isConfigured());
}

TEST_F(SummaryApiTest, TimeOutsAndConnectionFailures)
{
    server.respond("/v1/chat/completions", {.never = true});
    // The server accepts the request but does not answer, so only the second limit can end the
    // wait.
    EXPECT_EQ(code({"hello"}, {5s, 150ms, 5s}), "timeout");
    server.respond("/v1/chat/completions", {200, reply(QString(4000, 'x')), "application/json", false, 0, -1});
    // Now the third limit is the short one, so the failure has to come from reading the body.
    EXPECT_EQ(code({"hello"}, {5s, 5s, 150ms}), "timeout") << "a body that stalls";

    QTcpServer closed;
    // Port 0 lets the system choose a free port. It is read before close(), because a closed
    // server reports port 0, and afterwards nothing listens there.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    controller->setBaseUrl(QStringLiteral("http://127.0.0.1:%1/v1").arg(closed.serverPort()));
    closed.close();
    const QString refused = code({"hello"});
    // The text for a refused connection can differ between systems, so the test asks only for a
    // code that is not the time-out.
    EXPECT_FALSE(refused.isEmpty());
    EXPECT_NE(refused, "timeout");
}
