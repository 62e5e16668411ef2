// The web translation clients against loopback stand-ins of MyMemory, Lingva and
// LibreTranslate, the chunking and language mapping, and the on-device path.
#include "l10n/app_strings.h"
#include "platform/channel_registry.h"
#include "platform/platform_exception.h"
#include "support/await_task.h"
#include "support/loopback_http_server.h"
#include "translation/translation_api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QByteArray json(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// The failure's message, or "" when the task succeeded.
QString failure(QCoro::Task<QString> task)
{
    // Only the translation API's own exception becomes a message. Another type, such as
    // FormatError when it is not one of these, passes through and fails the test instead of being
    // mistaken for an expected answer.
    try {
        awaitTask(std::move(task));
    } catch (const TranslationApiException &e) {
        return e.message();
    }
    return {};
}

// Expected messages come from the same string table as the app's, so the tests compare keys and
// arguments and don't break when a wording is edited.
QString text(const char *key, const AppStrings::Args &args = {})
{
    return AppStrings::t(QString::fromLatin1(key), args);
}

// A text of n copies of the character.
QString repeated(QStringView c, int n)
{
    QString out;
    for (int i = 0; i < n; ++i)
        out += c;
    return out;
}

// Gives each test its own loopback server and options that point the three web services at it,
// each under its own path, so that a request's path shows which client sent it.
class TranslationServices : public testing::Test {
protected:
    TranslationServiceOptions options(TranslationProvider provider)
    {
        TranslationServiceOptions o;
        o.provider = provider;
        // The endpoints end in one slash, none and two, while the tests expect /mm/get,
        // /lingva/api and /libre/translate. Each client therefore has to strip trailing slashes
        // before it adds its own path.
        o.myMemoryEndpoint = server.baseUrl() + "/mm/";
        o.lingvaEndpoint = server.baseUrl() + "/lingva";
        o.libreTranslateEndpoint = server.baseUrl() + "/libre//";
        o.limits = {5s, 5s, 5s};
        return o;
    }
    // The decoded query item of a request's path.
    static QString query(const LoopbackHttpServer::Request &r, const QString &name)
    {
        // Strict parsing rejects a path with badly encoded characters instead of repairing it, so
        // a client's encoding mistake shows up as a missing value.
        const QUrl url(QString::fromLatin1(r.path), QUrl::StrictMode);
        // Full decoding matters: the default form may leave delimiters as percent codes. A bare
        // plus sign is not read as a space here.
        return QUrlQuery(url).queryItemValue(name, QUrl::FullyDecoded);
    }
    LoopbackHttpServer server;
};

} // namespace

TEST(TranslationChunks, SplitByBytesAndCodePoints)
{
    using namespace ThirdPartyTranslationApi;
    // 500 two-byte characters: 1,000 bytes in chunks of 480, 480 and 40.
    const QStringList bytes = chunksByUtf8Bytes(repeated(u"é", 500));
    ASSERT_EQ(bytes.size(), 3);
    EXPECT_EQ(bytes[0].toUtf8().size(), 480);
    EXPECT_EQ(bytes[1].toUtf8().size(), 480);
    EXPECT_EQ(bytes[2].toUtf8().size(), 40);

    // The limit here is 1,500 code points, so 3,001 letters leave one over. size() counts UTF-16
    // units, which equal code points for plain letters.
    const QStringList points = chunksByCodePoints(repeated(u"a", 3001));
    ASSERT_EQ(points.size(), 3);
    EXPECT_EQ(points[0].size(), 1500);
    EXPECT_EQ(points[1].size(), 1500);
    EXPECT_EQ(points[2].size(), 1);

    // An emoji (a surrogate pair) at the border stays whole in both.
    const QString emoji = QString::fromUtf8("😀");
    // The 478 letters leave two bytes free in a chunk of 480, and the emoji needs four. It moves
    // whole into the next chunk, and the first stays short.
    const QStringList byBytes = chunksByUtf8Bytes(repeated(u"a", 478) + emoji);
    EXPECT_EQ(byBytes, QStringList({repeated(u"a", 478), emoji}));
    // 1,499 letters and one emoji make exactly 1,500 code points, though they take 1,501 UTF-16
    // units. Counting units would push the first emoji out as well.
    const QStringList byPoints = chunksByCodePoints(repeated(u"a", 1499) + emoji + emoji);
    ASSERT_EQ(byPoints.size(), 2);
    EXPECT_TRUE(byPoints[0].endsWith(emoji));
    EXPECT_EQ(byPoints[1], emoji);

    // An empty text gives no chunk at all rather than one empty chunk, so a client that loops over
    // the chunks has nothing to send.
    EXPECT_TRUE(chunksByUtf8Bytes({}).isEmpty());
    EXPECT_TRUE(chunksByCodePoints({}).isEmpty());
}

TEST(TranslationChunks, ApiLanguageMapping)
{
    // The web services want a region for Chinese: Hant and HK give zh-TW, and Hans or nothing
    // gives zh-CN. Other languages lose their region, and letter case doesn't matter.
    const QList<QPair<QString, QString>> cases{{"zh-Hant", "zh-TW"}, {"zh-Hans", "zh-CN"}, {"zh", "zh-CN"},
                                               {"ZH-HK", "zh-TW"},   {"pt-BR", "pt"},      {"DE", "de"}};
    for (const auto &[in, out] : cases)
        EXPECT_EQ(ThirdPartyTranslationApi::apiLanguage(in), out) << in.toStdString();
}

TEST_F(TranslationServices, MyMemoryTranslatesChunkByChunkAndJoinsWithLineFeeds)
{
    // Numbers the answers in order of arrival, so the joined result shows both the number of
    // requests and their order.
    int n = 0;
    server.setHandler([&](const LoopbackHttpServer::Request &r) -> std::optional<LoopbackHttpServer::Response> {
        if (!r.path.startsWith("/mm/get?"))
            return std::nullopt;
        ++n;
        return LoopbackHttpServer::Response{
            200, json({{"responseData", QJsonObject{{"translatedText", "part" + QString::number(n)}}}})};
    });
    // The text is 1,000 bytes of accented letters plus 8 ASCII bytes, which makes chunks of 480,
    // 480 and 48 bytes. The last holds the characters that have a meaning in a query string.
    const QString source = repeated(u"é", 500) + " a+b&c=d";
    const QString out
        = awaitTask(ThirdPartyTranslationApi::translate(source, "zh-Hant", options(TranslationProvider::myMemory)));
    // The line feeds come from the joining: the source has none, yet each border between chunks
    // adds one.
    EXPECT_EQ(out, "part1\npart2\npart3");
    ASSERT_EQ(server.requests().size(), 3);
    QString sent;
    for (const auto &r : server.requests()) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.header("accept"), "application/json");
        // The pair carries the mapped code, zh-TW, and not the zh-Hant the caller passed.
        EXPECT_EQ(query(r, "langpair"), "autodetect|zh-TW");
        // The pieces joined in order must equal the source, so no character is lost, doubled or
        // altered at a chunk border.
        sent += query(r, "q");
    }
    // Reserved characters arrive as they were.
    EXPECT_EQ(sent, source);
}

TEST_F(TranslationServices, FailuresOfEachService)
{
    // One bad answer from a service and the message the caller should get for it.
    struct Case {
        const char *name;
        TranslationProvider provider;
        LoopbackHttpServer::Response answer;
        QString expected;
    };
    // The status is judged before the body: the 429 carries valid JSON and still reports its
    // number. With status 200, a missing, empty or non-text translation gives the service's own
    // "no result" message, so the number 5 isn't turned into text. A list in place of an object
    // counts as an invalid response.
    const QList<Case> cases{
        {"MyMemory without responseData",
         TranslationProvider::myMemory,
         {200, json({{"responseStatus", 200}})},
         text("translationMyMemoryNoResult")},
        {"MyMemory rate limited",
         TranslationProvider::myMemory,
         {429, json({})},
         text("translationServiceReturnedStatus", {{"value1", "429"}})},
        {"Lingva with an empty translation",
         TranslationProvider::lingva,
         {200, json({{"translation", ""}})},
         text("translationLingvaNoResult")},
        {"LibreTranslate with no text",
         TranslationProvider::libreTranslate,
         {200, json({{"translatedText", 5}})},
         text("translationLibreTranslateNoResult")},
        {"a JSON list", TranslationProvider::libreTranslate, {200, "[1,2]"}, text("translationServiceInvalidResponse")},
        {"a server error",
         TranslationProvider::lingva,
         {503, "down", "text/plain"},
         text("translationServiceReturnedStatus", {{"value1", "503"}})},
    };
    for (const Case &k : cases) {
        // The handler refers to the current case, which works because the request is awaited
        // before the loop moves on. The next round replaces the handler.
        server.setHandler([&](const LoopbackHttpServer::Request &) { return std::optional(k.answer); });
        EXPECT_EQ(failure(ThirdPartyTranslationApi::translate("Hello", "de", options(k.provider))), k.expected)
            << k.name;
    }
}

TEST_F(TranslationServices, LingvaSendsEachPartAsOnePathSegment)
{
    server.setHandler([&](const LoopbackHttpServer::Request &) {
        return std::optional(LoopbackHttpServer::Response{200, json({{"translation", "ok"}})});
    });
    // The 1,500 letters fill the first chunk exactly, which puts the eight special characters
    // alone in the second request.
    const QString source = repeated(u"b", 1500) + "a/b?c #d";
    EXPECT_EQ(awaitTask(ThirdPartyTranslationApi::translate(source, "pt-BR", options(TranslationProvider::lingva))),
              "ok\nok");
    ASSERT_EQ(server.requests().size(), 2);
    const QByteArray second = server.requests()[1].path;
    // The slash, question mark, space and hash must be percent-encoded. Left bare, the slash would
    // split the text into two path segments, and the question mark or hash would end the path
    // early.
    EXPECT_EQ(second, "/lingva/api/v1/autodetect/pt/a%2Fb%3Fc%20%23d");
    EXPECT_TRUE(server.requests()[0].path.startsWith("/lingva/api/v1/autodetect/pt/bbb"));
}

TEST_F(TranslationServices, LibreTranslatePostsTheTextWithTheKeyWhenThereIsOne)
{
    server.respond("/libre/translate", {200, json({{"translatedText", "Hallo"}})});
    TranslationServiceOptions o = options(TranslationProvider::libreTranslate);
    // The key is sent without the blanks around it: the body below holds "secret".
    o.libreTranslateApiKey = "  secret  ";
    EXPECT_EQ(awaitTask(ThirdPartyTranslationApi::translate("Hello", "de", o)), "Hallo");
    // A key of blanks counts as no key, and the api_key field is then left out rather than sent
    // empty.
    o.libreTranslateApiKey = "   ";
    EXPECT_EQ(awaitTask(ThirdPartyTranslationApi::translate("Hello", "zh-Hans", o)), "Hallo");
    ASSERT_EQ(server.requests().size(), 2);
    const auto &first = server.requests()[0];
    EXPECT_EQ(first.method, "POST");
    EXPECT_TRUE(first.header("content-type").startsWith("application/json"));
    // The whole body is compared, so an extra or renamed field fails the test too.
    EXPECT_EQ(
        QJsonDocument::fromJson(first.body).object(),
        (QJsonObject{
            {"q", "Hello"}, {"source", "autodetect"}, {"target", "de"}, {"format", "text"}, {"api_key", "secret"}}));
    const QJsonObject second = QJsonDocument::fromJson(server.requests()[1].body).object();
    EXPECT_FALSE(second.contains("api_key"));
    EXPECT_EQ(second.value("target"), "zh-CN");
}

TEST_F(TranslationServices, RefusedBeforeAnyRequest)
{
    struct Case {
        const char *name;
        TranslationProvider provider;
        // Alters the valid options for this case. It may be empty, which leaves them as they are.
        std::function<void(TranslationServiceOptions &)> change;
        QString expected;
    };
    const QList<Case> cases{
        {"TDLib's own", TranslationProvider::tdlib, {}, text("translationInternalNoExternalApi")},
        {"on the device", TranslationProvider::androidMlKit, {}, text("translationNativeNoExternalApi")},
        {"Lingva of blanks", TranslationProvider::lingva, [](auto &o) { o.lingvaEndpoint = "   "; },
         text("translationServiceUrlInvalid")},
        {"Lingva without a scheme", TranslationProvider::lingva, [](auto &o) { o.lingvaEndpoint = "lingva.example"; },
         text("translationServiceUrlInvalid")},
        {"LibreTranslate of blanks", TranslationProvider::libreTranslate,
         [](auto &o) { o.libreTranslateEndpoint = "  "; }, text("translationLibreTranslateUrlRequired")},
        {"LibreTranslate without a host", TranslationProvider::libreTranslate,
         [](auto &o) { o.libreTranslateEndpoint = "https://"; }, text("translationServiceUrlInvalid")},
    };
    for (const Case &k : cases) {
        TranslationServiceOptions o = options(k.provider);
        // Calling an empty std::function throws std::bad_function_call, so the cases without a
        // change have to be skipped.
        if (k.change)
            k.change(o);
        EXPECT_EQ(failure(ThirdPartyTranslationApi::translate("Hello", "de", o)), k.expected) << k.name;
    }
    // An empty text needs no request from the chunked services.
    EXPECT_EQ(awaitTask(ThirdPartyTranslationApi::translate("", "de", options(TranslationProvider::myMemory))), "");
    EXPECT_EQ(awaitTask(ThirdPartyTranslationApi::translate("", "de", options(TranslationProvider::lingva))), "");
    // One check at the end covers all the calls above, as the server keeps its requests for the
    // whole test.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(TranslationServices, MalformedBodiesPassTheDecodersFailure)
{
    // A body that isn't JSON raises FormatError, whereas valid JSON of the wrong shape gives a
    // translation message. Callers have to be ready for both.
    server.respond("/libre/translate", {200, "{not json"});
    EXPECT_THROW(
        awaitTask(ThirdPartyTranslationApi::translate("Hi", "de", options(TranslationProvider::libreTranslate))),
        FormatError);
    // The JSON around them is well formed, but the bytes FF and FE can't occur in UTF-8. The
    // decoder must refuse them rather than put replacement characters into the translation.
    server.respond("/libre/translate", {200, QByteArray("{\"translatedText\":\"\xff\xfe\"}")});
    EXPECT_THROW(
        awaitTask(ThirdPartyTranslationApi::translate("Hi", "de", options(TranslationProvider::libreTranslate))),
        FormatError);
}

// Plays the platform's side of the native translation channel, so the client can be tested without
// a real translator on the device.
class NativeTranslation : public testing::Test {
protected:
    // The registry is shared by the whole process, and a handler may refer to local variables of a
    // finished test, so it must not stay registered.
    void TearDown() override { ChannelRegistry::shared().clear(); }
    void host(std::function<QVariant(const MethodCall &)> answer)
    {
        // Wraps a plain function as the coroutine the registry expects. The call is taken by value
        // so that the coroutine holds its own copy, and an exception thrown by the function
        // travels through the task to whoever awaits it.
        ChannelRegistry::shared().setHostHandler(
            "vesk/native_translation", [answer](MethodCall call) -> QCoro::Task<QVariant> { co_return answer(call); });
    }
};

TEST_F(NativeTranslation, HostAnswersAndRefusals)
{
    // Keeps the arguments of the latest translate call. Capability questions return before they
    // reach it.
    QVariantMap asked;
    host([&](const MethodCall &call) -> QVariant {
        // The list mixes in a number, which is to be dropped, and names Android before iOS. The
        // result expected below has iOS first, so the host's order isn't kept.
        if (call.method == "capabilities")
            return QVariantList{"android_mlkit", "ios_system", 7, "lingva"};
        asked = call.arguments.toMap();
        // A null answer stands for "no translation", which the client reports as a failure rather
        // than as an empty text.
        return asked.value("text").toString() == "empty" ? QVariant() : QVariant("Bonjour");
    });
    // The native side gets zh-Hant unchanged; the mapping to zh-TW belongs to the web services.
    EXPECT_EQ(awaitTask(NativeTranslationApi::translate("Hello", "zh-Hant")), "Bonjour");
    EXPECT_EQ(
        asked,
        (QVariantMap{{"text", "Hello"}, {"sourceLanguageCode", "autodetect"}, {"targetLanguageCode", "zh-Hant"}}));
    EXPECT_EQ(failure(NativeTranslationApi::translate("empty", "de")), text("translationNativeNoResult"));
    EXPECT_EQ(awaitTask(NativeTranslationApi::availableProviders()),
              (QList<TranslationProvider>{TranslationProvider::iosSystem, TranslationProvider::androidMlKit,
                                          TranslationProvider::lingva}));

    // This platform's host: no capabilities, and a refusal with its message.
    host([](const MethodCall &call) -> QVariant {
        if (call.method == "capabilities")
            return QVariantList{};
        // The client has to turn this platform exception into a translation exception with the
        // same message, as failure() catches no other type.
        throw PlatformException("unsupported_platform", "not here");
    });
    EXPECT_EQ(failure(NativeTranslationApi::translate("Hello", "de")), "not here");
    EXPECT_TRUE(awaitTask(NativeTranslationApi::availableProviders()).isEmpty());

    // With no handler registered, the list of providers is empty as well, so a caller needn't tell
    // a missing host from one without capabilities.
    ChannelRegistry::shared().clear();
    EXPECT_TRUE(awaitTask(NativeTranslationApi::availableProviders()).isEmpty());
}

TEST_F(TranslationServices, TheKeyGoesOnlyOverTlsOrToThisMachine)
{
    // A key bound for another machine over plain http is refused with nothing sent.
    QTcpServer far;
    int connections = 0;
    // Counts what arrives at the listener, whose port is used in the second endpoint below.
    QObject::connect(&far, &QTcpServer::newConnection, &far, [&] { ++connections; });
    // Port 0 lets the system choose a free port, so parallel test runs don't collide.
    ASSERT_TRUE(far.listen(QHostAddress::Any, 0));
    TranslationServiceOptions o = options(TranslationProvider::libreTranslate);
    o.libreTranslateApiKey = "secret";
    // One endpoint is a numeric private address, the other a host name. A private network address
    // doesn't count as this machine, so the key is refused for both.
    for (const QString &endpoint : {QStringLiteral("http://10.255.255.1"),
                                    QStringLiteral("http://translate.example:%1/").arg(far.serverPort())}) {
        o.libreTranslateEndpoint = endpoint;
        EXPECT_EQ(failure(ThirdPartyTranslationApi::translate("Hello", "de", o)), text("translationServiceInsecureKey"))
            << endpoint.toStdString();
    }
    EXPECT_EQ(connections, 0);
    // Without a key plain http to anywhere stays allowed; with one, loopback is.
    server.respond("/libre/translate", {200, json({{"translatedText", "Hallo"}})});
    // Fresh options bring back the loopback endpoint. It is plain http as well, so the host alone
    // makes the difference.
    o = options(TranslationProvider::libreTranslate);
    o.libreTranslateApiKey = "secret";
    EXPECT_EQ(awaitTask(ThirdPartyTranslationApi::translate("Hello", "de", o)), "Hallo");
}

TEST_F(TranslationServices, AHugeAnswerFailsClearly)
{
    // The size limit comes before the status: an oversized error page gives the same message as an
    // oversized success, and not "status 500".
    for (const int status : {200, 500}) {
        server.setHandler([&](const LoopbackHttpServer::Request &) {
            // Sends 50 MiB of plain letters. They aren't JSON either, so the expected message also
            // shows that the limit acts before any parsing.
            return std::optional(LoopbackHttpServer::Response{status, QByteArray(50 * 1024 * 1024, 'x'), "text/plain"});
        });
        EXPECT_EQ(failure(ThirdPartyTranslationApi::translate("Hello", "de", options(TranslationProvider::lingva))),
                  text("translationServiceResponseTooLarge"))
            << status;
    }
}
