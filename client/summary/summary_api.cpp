/*
 * Turns chat lines into one chat-completions request and its reply into a SummaryResult. summarize
 * runs the steps in order: it checks the configuration, prepares the lines, builds the two
 * prompts, checks the address, sends, and hands the response to readReply. Each check comes before
 * the network call, so a request that cannot succeed costs nothing. Failures leave as exceptions,
 * with expected ones mapped to SummaryApiException codes.
 */
#include "summary_api.h"

#include "l10n/app_strings.h"
#include "platform/app_errors.h"
#include "summary_controller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QUrl>

using namespace std::chrono_literals;

namespace SummaryApi {

// A summary is a few KB; an answer past this is refused unread.
WebRequest::Limits defaultLimits() { return {45s, 45s, 45s, 1 << 20}; }

QStringList prepareLines(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines) {
        QString text = line.trimmed();
        if (text.isEmpty())
            continue;
        // The ellipsis comes on top of the limit: a line of 300 UTF-16 units is sent as 280 plus
        // one.
        if (text.size() > kMaxLineLength)
            text = text.left(kMaxLineLength) + QChar(0x2026);
        out.append(text);
        // Counts kept lines, so blank ones do not use up the limit. Anything after the 80th kept
        // line is dropped, and since the input is oldest first, those are the newest.
        if (out.size() == kMaxLines)
            break;
    }
    return out;
}

QString replyLanguage(const QString &code)
{
    // Both the codes of summaryUiLanguageCode, such as "zhHans", and the hyphenated tags are
    // accepted. Matching is exact and case-sensitive, so other spellings end as English.
    if (code == u"zhHans" || code == u"zh-Hans" || code == u"zh")
        return QStringLiteral("Simplified Chinese");
    if (code == u"zhHant" || code == u"zh-Hant")
        return QStringLiteral("Traditional Chinese");
    if (code == u"ja")
        return QStringLiteral("Japanese");
    if (code == u"ko")
        return QStringLiteral("Korean");
    if (code == u"fr")
        return QStringLiteral("French");
    if (code == u"es")
        return QStringLiteral("Spanish");
    if (code == u"de")
        return QStringLiteral("German");
    return QStringLiteral("English");
}

QString systemPrompt(const QString &language)
{
    // The layout asked for here is the text that readReply passes to SummaryResult::parse, so
    // check the parser when changing it.
    const QStringList lines{
        QStringLiteral("You summarize chat/group/channel message logs for a messenger app."),
        QStringLiteral("Reply in ") + language + QStringLiteral(" only."),
        QStringLiteral("Tone: concise, scannable, suitable for forwarding to friends."),
        QStringLiteral("Output format EXACTLY (no preamble, no markdown fences):"),
        QStringLiteral("Title: <one short punchy headline, max 18 words>"),
        QStringLiteral("1. <bullet>"),
        QStringLiteral("2. <bullet>"),
        QStringLiteral("3. <bullet>"),
        QStringLiteral("Todo: <one short next action, or none>"),
        QStringLiteral("Keep each bullet under 40 words."),
    };
    return lines.join(u'\n') + u'\n';
}

QString userMessage(const QString &chatTitle, const QString &rangeLabel, const QStringList &preparedLines)
{
    QStringList out;
    QStringList header;
    // A blank title or range leaves out its line, and with both blank the text starts at
    // "Messages:".
    if (!chatTitle.trimmed().isEmpty())
        header << QStringLiteral("Chat name: ") + chatTitle.trimmed();
    if (!rangeLabel.trimmed().isEmpty())
        header << QStringLiteral("Time range: ") + rangeLabel.trimmed();
    if (!header.isEmpty())
        out << header.join(u'\n');
    out << QStringLiteral("Messages:");
    out << preparedLines;
    return out.join(u'\n');
}

namespace {

// The request body, its keys in the service's documented order.
QByteArray requestBody(const QString &model, const QString &system, const QString &user)
{
    // QJsonDocument serialises only arrays and objects, so the text is wrapped in a one-element
    // array and the brackets are cut off: ["a\"b"] becomes "a\"b". This leaves the escaping of
    // quotes and line breaks to Qt.
    const auto str = [](const QString &text) {
        const QByteArray list = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        return list.mid(1, list.size() - 2);
    };
    return "{\"model\":" + str(model) + ",\"temperature\":0.2,\"messages\":[{\"role\":\"system\",\"content\":"
        + str(system) + "},{\"role\":\"user\",\"content\":" + str(user) + "}]}";
}

} // namespace

namespace {

// The most of an error body that its code carries.
constexpr qsizetype kMaxErrorText = 500;

} // namespace

SummaryResult readReply(const WebRequest::Response &response)
{
    const QString body = QString::fromUtf8(response.body);
    // The status is checked before parsing, because an error body need not be JSON and its text is
    // worth showing.
    if (response.status < 200 || response.status > 299) {
        QString shown = body;
        if (shown.size() > kMaxErrorText)
            shown = shown.left(kMaxErrorText) + QChar(0x2026);
        throw SummaryApiException(QStringLiteral("HTTP ") + QString::number(response.status) + QStringLiteral(": ")
                                  + shown);
    }
    QJsonParseError error;
    // Parses the decoded text encoded again, not the raw bytes: fromUtf8 has replaced invalid
    // sequences, so a stray byte inside a string does not fail the whole reply.
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatError(error.errorString());
    if (!document.isObject())
        throw SummaryApiException(QStringLiteral("invalid_response"));
    const QJsonValue choices = document.object().value(QStringLiteral("choices"));
    if (!choices.isArray() || choices.toArray().isEmpty())
        throw SummaryApiException(QStringLiteral("empty_choices"));
    const QJsonValue first = choices.toArray().first();
    if (!first.isObject())
        throw SummaryApiException(QStringLiteral("invalid_choice"));
    const QJsonValue message = first.toObject().value(QStringLiteral("message"));
    // A missing message, a message that is not an object and content that is not a string all end
    // as empty text, and so share the code "empty_content".
    const QJsonValue content = message.isObject() ? message.toObject().value(QStringLiteral("content")) : QJsonValue();
    const QString text = content.isString() ? content.toString().trimmed() : QString();
    if (text.isEmpty())
        throw SummaryApiException(QStringLiteral("empty_content"));
    return SummaryResult::parse(text);
}

// The strings and lines are taken by value because a coroutine's reference parameters can dangle
// once it suspends. The controller is a reference, so it is read only up to the send; code after
// the co_await must not use it.
QCoro::Task<SummaryResult> summarize(QString chatTitle, const SummaryController &controller, QString uiLanguageCode,
                                     QStringList lines, QString rangeLabel, WebRequest::Limits limits)
{
    if (!controller.isConfigured())
        throw SummaryApiException(QStringLiteral("not_configured"));
    const QStringList prepared = prepareLines(lines);
    if (prepared.isEmpty())
        throw SummaryApiException(QStringLiteral("empty"));
    const QString system = systemPrompt(replyLanguage(uiLanguageCode));
    const QString user = userMessage(chatTitle, rangeLabel, prepared);

    QString base = controller.baseUrl();
    while (base.endsWith(u'/'))
        base.chop(1);
    // StrictMode reports a malformed address instead of letting QUrl repair it into a different
    // one.
    const QUrl url(base + QStringLiteral("/chat/completions"), QUrl::StrictMode);
    if (!url.isValid())
        throw FormatError(url.errorString());
    // Must stay ahead of the authorization header and the send, since the key travels with the
    // request.
    if (!WebRequest::carriesSecretsSafely(url))
        throw SummaryApiException(QStringLiteral("insecure_url"));

    QNetworkRequest request(url);
    request.setRawHeader("content-type", "application/json");
    request.setRawHeader("authorization", "Bearer " + controller.effectiveApiKey().toUtf8());
    request.setRawHeader("accept", "application/json");
    WebRequest::Response response;
    // Only these three failures get a code; other exceptions from the send reach the caller
    // unchanged.
    try {
        response = co_await WebRequest::send(request, "POST", requestBody(controller.model(), system, user), limits);
    } catch (const WebRequest::Timeout &) {
        throw SummaryApiException(QStringLiteral("timeout"));
    } catch (const WebRequest::SocketError &e) {
        throw SummaryApiException(e.message());
    } catch (const WebRequest::TooLarge &) {
        throw SummaryApiException(QStringLiteral("response_too_large"));
    }
    co_return readReply(response);
}

} // namespace SummaryApi

QString summaryUiLanguageCode(const QString &localeTag)
{
    const QString tag = localeTag.toLower();
    if (tag.startsWith(u"zh")) {
        // The tag is lower-cased, so "zh-TW", "zh_HK" and "zh-Hant" all give "zhHant", while "zh"
        // and "zh-CN" fall through to "zhHans".
        if (tag.contains(u"hant") || tag.contains(u"tw") || tag.contains(u"hk"))
            return QStringLiteral("zhHant");
        return QStringLiteral("zhHans");
    }
    // Matching the start lets a region follow: "fr-CA" gives "fr".
    for (const char *code : {"ja", "ko", "fr", "es", "de"}) {
        if (tag.startsWith(QLatin1StringView(code)))
            return QString::fromLatin1(code);
    }
    return QStringLiteral("en");
}

QString summaryUiLanguageCode() { return summaryUiLanguageCode(AppStrings::defaultLocaleTag()); }
