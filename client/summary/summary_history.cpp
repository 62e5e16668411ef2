/*
 * Fetches the newest messages of a chat page by page and turns them into short text lines for a
 * summary. fetch() gathers the raw messages newest first and hands them to collect(), which walks
 * them backwards so that the lines come out oldest first. collect() asks a callback whether a
 * sender is a bot; fetch() answers it with isBotSender() and a cache that lasts for one fetch. An
 * exception from a user lookup is absorbed there, while one from a history request passes through
 * fetch() to its caller.
 */
#include "summary_history.h"

#include "platform/time_limit.h"
#include "tdlib/chat_message.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSet>

using namespace std::chrono_literals;

namespace SummaryHistory {

namespace {

// The message's own text or caption, as TDLib sent it.
QString ownText(const QJsonObject &content)
{
    // Only an object counts as text. When there is one, its string is returned even if empty, and
    // the caption is not looked at.
    const QJsonValue text = content.value(QStringLiteral("text"));
    if (text.isObject())
        return text.toObject().value(QStringLiteral("text")).toString();
    const QJsonValue caption = content.value(QStringLiteral("caption"));
    if (caption.isObject())
        return caption.toObject().value(QStringLiteral("text")).toString();
    return {};
}

// The history request: messages older than from (0: the newest), newest first.
QJsonObject historyRequest(qint64 chatId, qint64 from, int limit)
{
    // The limit is capped at 100, so a caller that still wants 160 messages asks for 100 and has
    // to come back for the rest.
    return QJsonObject{{QStringLiteral("@type"), QStringLiteral("getChatHistory")},
                       {QStringLiteral("chat_id"), chatId},
                       {QStringLiteral("from_message_id"), from},
                       {QStringLiteral("offset"), 0},
                       {QStringLiteral("limit"), std::min(limit, 100)},
                       {QStringLiteral("only_local"), false}};
}

QJsonObject userRequest(qint64 userId)
{
    return QJsonObject{{QStringLiteral("@type"), QStringLiteral("getUser")}, {QStringLiteral("user_id"), userId}};
}

qint64 idOf(const QJsonValue &value)
{
    // An id may stand in the JSON as a string or as a number. A missing one gives 0, which callers
    // treat as no id.
    return value.isString() ? value.toString().toLongLong() : qint64(value.toDouble());
}

} // namespace

// For example, with now at 1000000, hours24 gives 913600 and days7 gives 395200. recent80 has no
// bound, which also keeps collect() from ever calling it sparse.
std::optional<qint64> minUnixForRange(SummaryTimeRange range, qint64 nowSeconds)
{
    switch (range) {
    case SummaryTimeRange::hours24:
        return nowSeconds - 86400;
    case SummaryTimeRange::days7:
        return nowSeconds - 604800;
    case SummaryTimeRange::recent80:
        return std::nullopt;
    }
    return std::nullopt;
}

QString lineForMessage(const QJsonObject &rawMessage)
{
    const QJsonObject content = rawMessage.value(QStringLiteral("content")).toObject();
    // Trimming comes before the test, so a photo whose caption is only blanks still becomes
    // "[image]", while one with a real caption gives the caption alone.
    const QString text = ownText(content).trimmed();
    if (!text.isEmpty())
        return text;
    const QString type = content.value(QStringLiteral("@type")).toString();
    if (type == u"messagePhoto")
        return QStringLiteral("[image]");
    if (type == u"messageVideo")
        return QStringLiteral("[video]");
    if (type == u"messageVoiceNote" || type == u"messageVideoNote")
        return QStringLiteral("[voice]");
    if (type == u"messageDocument")
        return QStringLiteral("[file]");
    if (type == u"messageSticker")
        return QStringLiteral("[sticker]");
    if (type == u"messageAnimation")
        return QStringLiteral("[gif]");
    // Other kinds without text give an empty line, which collect() drops.
    return {};
}

QCoro::Task<SummaryHistoryBundle> collect(QJsonArray messages, SummaryTimeRange range, qint64 nowSeconds,
                                          std::function<QCoro::Task<bool>(const QJsonObject &)> isBot)
{
    SummaryHistoryBundle bundle;
    const std::optional<qint64> bound = minUnixForRange(range, nowSeconds);
    int examined = 0;
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const QJsonObject raw = messages.at(i).toObject();
        const ChatMessagePtr message = TDParse::message(raw);
        if (!message || message->isService || message->isCall)
            continue;
        // The anchor is taken before the time and bot checks, so it doesn't depend on the range:
        // the same window gives the same id for 24 hours and for 7 days.
        if (bundle.messageId == 0)
            bundle.messageId = message->id;
        // A message without a date (0) can't be placed in time and is kept.
        if (bound && message->date >= 1 && message->date < *bound)
            continue;
        const bool bot = co_await isBot(raw);
        // Bots and messages without a line count as examined too. Ten bot messages within 24 hours
        // give no lines, yet the bundle is not sparse; seven human ones give a sparse bundle.
        ++examined;
        if (bot)
            continue;
        const QString line = lineForMessage(raw);
        if (line.isEmpty())
            continue;
        bundle.lines.append(line);
        if (bundle.lines.size() == kMaxLines)
            break;
    }
    bundle.sparse = bound.has_value() && examined < kSparseBelow;
    co_return bundle;
}

QCoro::Task<bool> isBotSender(TdClient &client, QJsonObject rawMessage, QHash<qint64, bool> &cache)
{
    const QJsonObject sender = rawMessage.value(QStringLiteral("sender_id")).toObject();
    // A message sent in the name of a chat has no user to look up and counts as human.
    if (sender.value(QStringLiteral("@type")).toString() != u"messageSenderUser")
        co_return false;
    const qint64 userId = idOf(sender.value(QStringLiteral("user_id")));
    if (userId <= 0)
        co_return false;
    if (const auto it = cache.constFind(userId); it != cache.cend())
        co_return *it;
    bool bot = false;
    const QJsonObject request = userRequest(userId);
    const QString requestType = request.value(QLatin1StringView("@type")).toString();
    try {
        const QJsonObject user = co_await awaitWithin(client.query(request), 8s, requestType);
        const QJsonValue type = user.value(QStringLiteral("type"));
        const QString kind = type.isObject() ? type.toObject().value(QStringLiteral("@type")).toString() : QString();
        bot = kind == u"userTypeBot" || kind == u"userTypeRegularBot" || user.value(QStringLiteral("is_bot")).toBool();
    } catch (const std::exception &) {
        bot = false;
    }
    // The fallback after a failure is cached as well, so a sender whose lookup timed out doesn't
    // cost another 8 seconds for each further message.
    cache.insert(userId, bot);
    co_return bot;
}

QCoro::Task<SummaryHistoryBundle> fetch(TdClient &client, qint64 chatId, SummaryTimeRange range,
                                        std::optional<qint64> nowSeconds)
{
    const qint64 now = nowSeconds.value_or(QDateTime::currentSecsSinceEpoch());
    // TDLib gives at most 100 messages an answer, and fewer when it has fewer at hand: the
    // window of 160 takes a few requests, each older than the last.
    QJsonArray window;
    QSet<qint64> seen;
    qint64 from = 0;
    for (int request = 0; request < kMaxHistoryRequests && window.size() < kWindow; ++request) {
        // An answer from a message on starts with that message, seen already.
        const QJsonObject ask = historyRequest(chatId, from, int(kWindow - window.size()) + (from ? 1 : 0));
        const QString requestType = ask.value(QLatin1StringView("@type")).toString();
        const QJsonObject answer = co_await awaitWithin(client.query(ask), 20s, requestType);
        const QJsonArray messages = answer.value(QLatin1StringView("messages")).toArray();
        bool added = false;
        for (const QJsonValue &value : messages) {
            const qint64 id = idOf(value.toObject().value(QLatin1StringView("id")));
            if (id == 0 || seen.contains(id) || window.size() >= kWindow)
                continue;
            seen.insert(id);
            window.append(value);
            // Answers run from new to old, so the last id taken is the oldest so far and the next
            // request starts there.
            from = id;
            added = true;
        }
        // An answer with nothing new means the history has ended; asking again from the same id
        // would bring no progress.
        if (!added)
            break;
    }
    // The callback shares ownership of the cache, and collect() holds the callback in its own
    // frame, so the reference given to isBotSender() stays valid across its waits. The client is
    // held by plain pointer and must outlive the fetch.
    auto cache = std::make_shared<QHash<qint64, bool>>();
    TdClient *c = &client;
    co_return co_await collect(window, range, now,
                               [c, cache](const QJsonObject &raw) { return isBotSender(*c, raw, *cache); });
}

} // namespace SummaryHistory
