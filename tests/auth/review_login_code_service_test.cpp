/*
 * Checks how ReviewLoginCodeService reads its relay setting, compares phone numbers and turns
 * relay replies into results. The plain tests call the parsing and phone helpers directly;
 * RelayTest runs real requests against a loopback server that plays scripted replies and records
 * what it was sent. A fetch has three outcomes: a value, nothing when the relay has no usable one,
 * or an exception when the relay or the network fails.
 */
#include "auth/review_login_code_service.h"
#include "platform/app_errors.h"
#include "support/await_task.h"
#include "support/loopback_http_server.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

using Config = ReviewLoginCodeService::RelayConfig;

// Hashed from the bare digits, without a plus sign, because isReviewPhone() strips a number down
// to its digits before comparing.
const QString kDigest = ReviewLoginCodeService::sha256Hex("15551234567");
const QString kToken = QStringLiteral("relay-token-0123456789abcdefghijklm");

class RelayTest : public testing::Test {
protected:
    ReviewLoginCodeService service(const QString &setting)
    {
        // The final true admits the loopback server's plain HTTP address, which parsing refuses by
        // default.
        return ReviewLoginCodeService(&http, ReviewRelaySettings{setting, kToken, true});
    }
    // The extra slashes must be dropped when the setting is parsed; otherwise the requests would
    // miss the scripted "/code" and "/session" paths.
    ReviewLoginCodeService live() { return service(server.baseUrl() + "//"); }

    QNetworkAccessManager http;
    LoopbackHttpServer server;
};

} // namespace

// A setting is a base address, optionally followed by a bar and a digest of 64 hex digits. Outer
// spaces and trailing slashes go, and the digest is put in lower case. A bar with a missing, short
// or non-hex digest voids the whole setting, not just the digest, so a mistyped one turns the
// relay off.
TEST(ReviewRelayConfigTest, ParsesTheSetting)
{
    struct Case {
        QString setting;
        std::optional<QString> base; // nothing: no relay
        std::optional<QString> digest;
    } cases[] = {
        {"", std::nullopt, std::nullopt},
        {"   ", std::nullopt, std::nullopt},
        {" https://relay.example/api/// ", "https://relay.example/api", std::nullopt},
        {"https://relay.example|" + kDigest.toUpper(), "https://relay.example", kDigest},
        {"https://relay.example/ | " + kDigest + " ", "https://relay.example", kDigest},
        {"https://relay.example|", std::nullopt, std::nullopt},
        {"http://relay.example", std::nullopt, std::nullopt},
        {"https://relay.example|" + kDigest.left(63), std::nullopt, std::nullopt},
        {"https://relay.example|" + kDigest.left(63) + "g", std::nullopt, std::nullopt},
        {"|" + kDigest, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<Config> config = Config::parse(c.setting);
        // Stops the test on a mismatch, so the dereference of c.base below happens only when a
        // base is expected.
        ASSERT_EQ(config.has_value(), c.base.has_value()) << c.setting.toStdString();
        if (!config)
            continue;
        EXPECT_EQ(config->baseUrl, *c.base) << c.setting.toStdString();
        EXPECT_EQ(config->phoneDigest, c.digest) << c.setting.toStdString();
    }
    // Plain HTTP only to the loopback stand-in, and only when asked for.
    EXPECT_FALSE(Config::parse("http://127.0.0.1:8080").has_value());
    EXPECT_TRUE(Config::parse("http://127.0.0.1:8080", true).has_value());
    EXPECT_FALSE(Config::parse("http://relay.example", true).has_value());
}

// A number that doesn't start with a plus is cut to its digits and given one: " (555) 12 34 "
// becomes "+5551234". One that already has a plus is only trimmed and keeps its inner spaces, and
// text without digits is trimmed and gets no plus.
TEST(ReviewRelayConfigTest, PhoneForms)
{
    struct Case {
        QString phone;
        QString e164;
    } cases[] = {
        {" (555) 12 34 ", "+5551234"},
        {" +1 555 12 ", "+1 555 12"},
        {" abc ", "abc"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReviewLoginCodeService::e164(c.phone), c.e164) << c.phone.toStdString();
    // A well-known SHA-256 sample, which also fixes the form as lower-case hex.
    EXPECT_EQ(ReviewLoginCodeService::sha256Hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    QNetworkAccessManager http;
    ReviewLoginCodeService withDigest(&http, ReviewRelaySettings{"https://relay.example|" + kDigest, kToken});
    // Reduces to 15551234567, the number behind kDigest; the next one differs in its last digit
    // and so has another hash.
    EXPECT_TRUE(withDigest.isReviewPhone("+1 (555) 123-4567"));
    EXPECT_FALSE(withDigest.isReviewPhone("+1 555 123 4568"));
    // A mock session number is one whose digits begin with 99999: this gives 999991 and the next
    // 999990000, while 99966 1234 breaks off after three nines.
    EXPECT_TRUE(withDigest.isMockSessionPhone("+999 99-1"));
    EXPECT_TRUE(withDigest.isMockSessionPhone("(99) 999 0000"));
    EXPECT_FALSE(withDigest.isMockSessionPhone("+99966 1234"));

    ReviewLoginCodeService withoutDigest(&http, ReviewRelaySettings{"https://relay.example", kToken});
    // Without a digest no number counts as the review phone, but mock session numbers are still
    // recognised.
    EXPECT_FALSE(withoutDigest.isReviewPhone("+1 (555) 123-4567"));
    EXPECT_TRUE(withoutDigest.isMockSessionPhone("99999"));

    // With no usable relay both checks say no, even for numbers that would match otherwise.
    for (const QString &off : {QString(), QStringLiteral("https://relay.example|")}) {
        ReviewLoginCodeService none(&http, ReviewRelaySettings{off, kToken});
        EXPECT_FALSE(none.isReviewPhone("15551234567"));
        EXPECT_FALSE(none.isMockSessionPhone("99999 1"));
    }
}

// Codes of three and five digits pass; two, nine, letters or a JSON number give nothing. The final
// newline case matters because a pattern ending in "$" would accept it. A 404 means no code yet
// and also gives nothing, while a 500 or a body that isn't JSON throws.
TEST_F(RelayTest, FetchCodeResults)
{
    struct Case {
        const char *name;
        LoopbackHttpServer::Response response;
        std::optional<QString> code;
        std::optional<QString> failure;
    } cases[] = {
        {"five digits", {200, R"({"code":"12345"})"}, "12345", std::nullopt},
        {"three digits", {200, R"({"code":"123"})"}, "123", std::nullopt},
        {"a number", {200, R"({"code":12345})"}, std::nullopt, std::nullopt},
        {"nine digits", {200, R"({"code":"123456789"})"}, std::nullopt, std::nullopt},
        {"two digits", {200, R"({"code":"12"})"}, std::nullopt, std::nullopt},
        {"letters", {200, R"({"code":"12a45"})"}, std::nullopt, std::nullopt},
        {"a final newline", {200, R"({"code":"12345\n"})"}, std::nullopt, std::nullopt},
        {"not an object", {200, R"(["12345"])"}, std::nullopt, std::nullopt},
        {"no code yet", {404, "{}"}, std::nullopt, std::nullopt},
        {"server error", {500, "{}"}, std::nullopt, "review code relay returned 500"},
        {"not JSON", {200, "<html>"}, std::nullopt, "review code relay answered a body that is not JSON"},
    };
    ReviewLoginCodeService relay = live();
    for (const auto &c : cases) {
        // Replaces the scripted reply for each case, so one service object can go through them
        // all.
        server.respond("/code", c.response);
        if (c.failure) {
            try {
                awaitTask(relay.fetchCode());
                // Reached only when the fetch returned normally, which would otherwise pass
                // unnoticed.
                ADD_FAILURE() << c.name << ": no failure";
            } catch (const AppError &e) {
                EXPECT_EQ(e.message(), *c.failure) << c.name;
            }
            continue;
        }
        EXPECT_EQ(awaitTask(relay.fetchCode()), c.code) << c.name;
    }
    // Exactly one request per case: neither a failure nor a missing code makes the service try
    // again.
    ASSERT_EQ(server.requests().size(), std::size(cases));
    const auto &sent = server.requests().first();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.path, "/code");
    EXPECT_EQ(sent.header("authorization"), "Bearer " + kToken.toUtf8());
    EXPECT_EQ(sent.header("cache-control"), "no-store");
}

// The session string is trimmed, and a blank or non-string one counts as none. A 403 for a refused
// code and a 404 both give nothing, so the caller sees an exception only for other failures such
// as the 500.
TEST_F(RelayTest, FetchSessionStringResults)
{
    struct Case {
        const char *name;
        LoopbackHttpServer::Response response;
        std::optional<QString> session;
        std::optional<QString> failure;
    } cases[] = {
        {"a session", {200, R"({"session_string":"  AbC-_x  "})"}, "AbC-_x", std::nullopt},
        {"blank session", {200, R"({"session_string":"   "})"}, std::nullopt, std::nullopt},
        {"not a string", {200, R"({"session_string":5})"}, std::nullopt, std::nullopt},
        {"code refused", {403, "{}"}, std::nullopt, std::nullopt},
        {"no session", {404, "{}"}, std::nullopt, std::nullopt},
        {"server error", {500, "{}"}, std::nullopt, "review session relay returned 500"},
    };
    ReviewLoginCodeService relay = live();
    for (const auto &c : cases) {
        server.respond("/session", c.response);
        if (c.failure) {
            try {
                // Untidy on purpose: the code must be sent trimmed, as "12345", and the phone as
                // "+999991".
                awaitTask(relay.fetchSessionString(" 12345 ", "(999) 99 1"));
                ADD_FAILURE() << c.name << ": no failure";
            } catch (const StateError &e) {
                EXPECT_EQ(e.message(), *c.failure) << c.name;
            }
            continue;
        }
        EXPECT_EQ(awaitTask(relay.fetchSessionString(" 12345 ", "(999) 99 1")), c.session) << c.name;
    }
    const auto &sent = server.requests().first();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/session");
    // Compared as text, so the order of the keys and the lack of spaces count too.
    EXPECT_EQ(sent.body, R"({"phone_number":"+999991","otp":"12345"})");
    EXPECT_EQ(sent.header("authorization"), "Bearer " + kToken.toUtf8());
    EXPECT_EQ(sent.header("cache-control"), "no-store");
    EXPECT_EQ(sent.header("content-type"), "application/json; charset=utf-8");
}

TEST_F(RelayTest, WithoutRelayNothingIsSent)
{
    // No setting, plain HTTP to a host that isn't loopback, and a bar without a digest. Each
    // leaves the service without a relay, and both fetches then give nothing instead of throwing.
    for (const QString &setting : {QString(), QStringLiteral("http://relay.example"), QStringLiteral("https://x|")}) {
        ReviewLoginCodeService relay = service(setting);
        EXPECT_EQ(awaitTask(relay.fetchCode()), std::nullopt);
        EXPECT_EQ(awaitTask(relay.fetchSessionString("12345", "99999")), std::nullopt);
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(RelayTest, NetworkFailureReachesTheCaller)
{
    // A port nobody listens on.
    QTcpServer closed;
    // Port 0 has the system pick a free port. The number is read before close(), since a closed
    // server no longer reports it, and afterwards connections to that port are refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString base = QStringLiteral("http://127.0.0.1:") + QString::number(closed.serverPort());
    closed.close();
    ReviewLoginCodeService relay = service(base);
    // A connection failure must not look like "no code yet", so it throws instead of giving
    // nothing.
    EXPECT_THROW(awaitTask(relay.fetchCode()), StateError);
    EXPECT_THROW(awaitTask(relay.fetchSessionString("12345", "99999")), StateError);
}
