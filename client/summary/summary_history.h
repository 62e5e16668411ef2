#pragma once

#include "summary_result.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <functional>
#include <optional>

class TdClient;

// A chat's recent history as summary lines.
struct SummaryHistoryBundle {
    // Oldest first, at most 80, none empty.
    QStringList lines;
    // The cache key's anchor: the oldest message of the fetched window that is neither a
    // service message nor a call; 0 when there is none.
    qint64 messageId = 0;
    // A time-bounded range in which fewer than 8 messages were examined.
    bool sparse = false;

    bool isEmpty() const { return lines.isEmpty(); }
};

namespace SummaryHistory {

inline constexpr int kWindow = 160;
// TDLib's answers of at most 100 messages, and fewer when it has fewer at hand.
inline constexpr int kMaxHistoryRequests = 4;
inline constexpr int kMaxLines = 80;
inline constexpr int kSparseBelow = 8;

// The lower time bound of the range in Unix seconds from now, or none.
std::optional<qint64> minUnixForRange(SummaryTimeRange range, qint64 nowSeconds);
// A message's line: its own text or caption, else a bracketed placeholder of its media, else
// empty. rawMessage is TDLib's message object.
QString lineForMessage(const QJsonObject &rawMessage);
// Walks TDLib's messages (newest first, as getChatHistory gives them) into the bundle;
// isBot answers for a raw message whether its sender is a bot.
QCoro::Task<SummaryHistoryBundle> collect(QJsonArray messages, SummaryTimeRange range, qint64 nowSeconds,
                                          std::function<QCoro::Task<bool>(const QJsonObject &)> isBot);

// The chat's bundle for the range: the newest 160 messages (in requests of 20 seconds at most),
// and one user lookup per distinct sender (8 seconds at most; a failed one counts as human).
QCoro::Task<SummaryHistoryBundle> fetch(TdClient &client, qint64 chatId, SummaryTimeRange range,
                                        std::optional<qint64> nowSeconds = std::nullopt);

// Whether a raw message's sender is a bot, asked of TDLib once per user and fetch.
QCoro::Task<bool> isBotSender(TdClient &client, QJsonObject rawMessage, QHash<qint64, bool> &cache);

} // namespace SummaryHistory
