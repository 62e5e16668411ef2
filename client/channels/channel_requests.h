#pragma once

#include "channel_post.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <chrono>
#include <optional>
#include <stdexcept>

#include "tdlib/td_client.h"

// An answer that arrived after the account it was asked of stopped being the active one.
class StaleAccountError : public std::runtime_error {
public:
    StaleAccountError() : std::runtime_error("the account is no longer active") {}
};

// The account the channel screens ask: the client and the TDLib client id that was active
// when the screen started, and the time limit of each request.
struct ChannelAccount {
    QPointer<TdClient> client;
    int clientId = -1;
    std::chrono::milliseconds limit{15000};

    static ChannelAccount active(TdClient *client, std::chrono::milliseconds limit);
    // Still the active account of its client.
    bool isCurrent() const;
};

// The requests the feed, the post detail and the search share.
namespace ChannelRequests {

// Sends one request to the account under its time limit; throws the TDLib error, a
// TimeoutError, or StaleAccountError when the account changed meanwhile.
QCoro::Task<QJsonObject> ask(ChannelAccount account, QJsonObject request);

// The signature author of a post: name and photo; nothing for a self post or when unknown.
struct Author {
    std::optional<QString> name;
    std::optional<TdFileRef> photo;
};
QCoro::Task<std::optional<Author>> postAuthor(ChannelAccount account, ChatMessagePtr message);
// A sender's name, for quotes and inline comments; nothing when unknown.
QCoro::Task<std::optional<QString>> senderName(ChannelAccount account, ChatMessagePtr message);
// The thread of a post; withProperties: ask first whether the message has one.
QCoro::Task<std::optional<ChannelPostThreadTarget>> threadTarget(ChannelAccount account, qint64 chatId,
                                                                 qint64 messageId, bool withProperties);
// A comment into the thread; when TDLib refuses the thread form, as a reply to the root.
QCoro::Task<> sendThreadReply(ChannelAccount account, ChannelPostThreadTarget target, QString text);
// The chat id a message object names: an integer, a truncated real or a decimal text.
std::optional<qint64> objectChatId(const QJsonObject &message);

QJsonObject plainText(const QString &text);

} // namespace ChannelRequests
