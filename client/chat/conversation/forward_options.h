#pragma once

#include "message_actions.h"
#include "tdlib/chat_summary.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <exception>
#include <stdexcept>

class TdClient;

// How a forward is sent; either switch turns it into a copy.
struct ForwardOptions {
    bool removeCaption = false;
    bool removeSender = false;
    bool isCopy() const { return removeCaption || removeSender; }
    bool operator==(const ForwardOptions &) const = default;
};

// The chat picker's answer when it shows the forward switches.
struct ChatPickerResult {
    ChatSummaryPtr chat;
    ForwardOptions options;
};
Q_DECLARE_METATYPE(ChatPickerResult)

namespace Forwarding {

// TDLib takes at most this many messages in one forwardMessages.
constexpr int kBatchSize = 100;

// Checks every message with getMessageProperties, then forwards them to the target chat in
// order, in batches of kBatchSize. Throws ForwardBlockedException before anything is sent
// when a message may not be forwarded (copied, for a copy), and TDLib's refusal as TdError.
// An empty list does nothing; without a client it throws std::invalid_argument.
QCoro::Task<> forwardMessagesWithOptions(TdClient *client, qint64 sourceChatId, QList<qint64> messageIds,
                                         ForwardOptions options, qint64 targetChatId);

// One forwardMessages request.
QJsonObject forwardRequest(qint64 targetChatId, qint64 sourceChatId, const QList<qint64> &messageIds, bool sendCopy,
                           bool removeCaption);

// The error means that forwarding or copying is forbidden.
bool isForwardProtectedError(const std::exception &error);

// The toast text for a failed forward.
QString forwardFailureText(const std::exception &error);

} // namespace Forwarding
