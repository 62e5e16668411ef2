// Send settings of the open chat: the composer placeholder and the send-as identities.
#include "chat_view_model.h"

#include "chat_request.h"
#include "l10n/app_strings.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_error.h"
#include "tdlib/td_json_safe.h"
#include "tdlib/td_parse.h"

using namespace Qt::StringLiterals;

// A timer below 1 gives the plain placeholder; from 1 up the value is formatted into the countdown
// text, so a chat without a timer never shows a countdown of zero.
QString ChatViewModel::inputPlaceholder() const
{
    if (autoDeleteSeconds() < 1)
        return AppStrings::t(u"chatMessageInputPlaceholder"_s);
    return AppStrings::t(u"chatAutoDeleteCountdown"_s, {{u"value1"_s, TDParse::formatDuration(autoDeleteSeconds())}});
}

// Builds one option from a TDLib sender object, asking for the user or chat behind the id. It
// yields nothing for a missing id, another sender type or a model destroyed during the wait. A
// TdError still yields an option, with the fallback name set before the request. The sender is
// taken by value so that the coroutine keeps its own copy across the wait.
QCoro::Task<std::optional<MessageSenderOption>> ChatViewModel::messageSenderOption(QJsonObject sender,
                                                                                   bool needsPremium)
{
    // The model can be destroyed while the coroutine is suspended, so this pointer is tested after
    // a wait before members are touched.
    QPointer<ChatViewModel> self(this);
    MessageSenderOption option;
    option.sender = sender;
    option.needsPremium = needsPremium;
    const QString type = sender.value("@type"_L1).toString();
    if (type == u"messageSenderUser") {
        const std::optional<qint64> id = TdJson::integer(sender, "user_id"_L1);
        if (!id)
            co_return std::nullopt;
        option.id = *id;
        // These defaults survive a failed lookup. A user found with an empty name keeps the label
        // but takes the photo from the answer.
        option.name = m_selfLabel;
        option.photo = m_myPhoto;
        if (*id > 0 || (peerUserId() && *id == *peerUserId())) {
            try {
                const QJsonObject request1 = QJsonObject{{u"@type"_s, u"getUser"_s}, {u"user_id"_s, *id}};
                const QJsonObject user = co_await ask(request1);
                if (!self)
                    co_return std::nullopt;
                const QString name = TDParse::userName(user);
                option.name = name.isEmpty() ? m_selfLabel : name;
                option.photo = TDParse::smallPhoto(TdJson::obj(user, "profile_photo"_L1));
            } catch (const TdError &) {}
        }
        co_return option;
    }
    if (type == u"messageSenderChat") {
        const std::optional<qint64> id = TdJson::integer(sender, "chat_id"_L1);
        if (!id)
            co_return std::nullopt;
        option.id = *id;
        // Generic label, replaced only when the chat is found and has a title.
        option.name = AppStrings::t(u"tabChannels"_s);
        try {
            const QJsonObject request2 = QJsonObject{{u"@type"_s, u"getChat"_s}, {u"chat_id"_s, *id}};
            const QJsonObject chat = co_await ask(request2);
            if (!self)
                co_return std::nullopt;
            const QString title = TdText::nameOr(chat, "title"_L1);
            if (!title.isEmpty())
                option.name = title;
            option.photo = TDParse::smallPhoto(TdJson::obj(chat, "photo"_L1));
        } catch (const TdError &) {}
        co_return option;
    }
    co_return std::nullopt;
}

// Resolves the senders one after another, in the order TDLib lists them, and stores the list and
// the selection together at the end. Until then, and after a failed request, the previous list
// stays in place.
QCoro::Task<> ChatViewModel::loadAvailableMessageSenders()
{
    QPointer<ChatViewModel> self(this);
    // Remembered so that a run whose session is no longer served stops after its next wait instead
    // of writing its result into the model.
    const quint64 session = m_session;
    QJsonObject answer;
    try {
        const QJsonObject request3
            = QJsonObject{{u"@type"_s, u"getChatAvailableMessageSenders"_s}, {u"chat_id"_s, m_setup.chatId}};
        answer = co_await ask(request3);
    } catch (const TdError &) {
        co_return;
    }
    if (!self || !serving(session))
        co_return;
    QList<MessageSenderOption> options;
    for (const QJsonValue &v : answer.value("senders"_L1).toArray()) {
        const QJsonObject entry = v.toObject();
        const QJsonValue sender = entry.value("sender"_L1);
        if (!sender.isObject())
            continue;
        const QJsonValue premium = entry.value("needs_premium"_L1);
        // The flag is read as a boolean or as a number: true and 1 both give true, while 0 or an
        // absent field gives false.
        const bool needsPremium = premium.isBool() ? premium.toBool() : premium.toDouble() != 0;
        const std::optional<MessageSenderOption> option = co_await messageSenderOption(sender.toObject(), needsPremium);
        if (!self || !serving(session))
            co_return;
        if (option)
            options.append(*option);
    }
    // The earlier choice is kept while it is still offered, otherwise the first option is taken.
    // With A, B and C on offer, a selected B stays B, a selected D becomes A, and an empty list
    // selects nothing. The match is copied from the new list, so its name and photo are fresh.
    std::optional<MessageSenderOption> selected;
    if (!options.isEmpty()) {
        selected = options.first();
        if (m_selectedMessageSender) {
            for (const MessageSenderOption &o : std::as_const(options))
                if (o.sameSender(m_selectedMessageSender->sender)) {
                    selected = o;
                    break;
                }
        }
    }
    m_messageSenders = options;
    m_selectedMessageSender = selected;
    notify();
}

void ChatViewModel::applyMessageSenderUpdate(const std::optional<QJsonObject> &sender)
{
    if (!sender) {
        // TDLib sends none when the sender cannot be chosen in this chat.
        if (m_selectedMessageSender) {
            m_selectedMessageSender.reset();
            notify();
        }
        return;
    }
    // A sender already in the list is selected without a request; one that matches nothing, as
    // while the list is still empty, causes the list to be fetched again.
    for (const MessageSenderOption &o : std::as_const(m_messageSenders)) {
        if (o.sameSender(*sender)) {
            m_selectedMessageSender = o;
            notify();
            return;
        }
    }
    detachTask(loadAvailableMessageSenders());
}

// Shows the choice before TDLib has confirmed it and puts the former one back on a TdError. The
// result tells whether the request was accepted.
QCoro::Task<bool> ChatViewModel::selectMessageSender(MessageSenderOption option)
{
    QPointer<ChatViewModel> self(this);
    // Copied before the overwrite, since this is what a refusal restores; it may be empty.
    const std::optional<MessageSenderOption> previous = m_selectedMessageSender;
    m_selectedMessageSender = option;
    notify();
    try {
        const QJsonObject request4 = QJsonObject{{u"@type"_s, u"setChatMessageSender"_s},
                                                 {u"chat_id"_s, m_setup.chatId},
                                                 {u"message_sender_id"_s, option.sender}};
        co_await ask(request4);
        // Success touches no member after the wait, so only the failure path below has to test
        // whether the model still exists.
        co_return true;
    } catch (const TdError &) {}
    if (self) {
        m_selectedMessageSender = previous;
        notify();
    }
    co_return false;
}
