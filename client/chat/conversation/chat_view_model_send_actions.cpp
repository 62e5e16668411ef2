// Actions on messages and on the chat. Optimistic changes are put back when TDLib refuses.
#include "chat_view_model.h"

#include "chat_request.h"
#include "l10n/app_strings.h"
#include "l10n/telegram_text.h"
#include "tdlib/account_session.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_error.h"
#include "tdlib/td_json_safe.h"
#include "tdlib/td_parse.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

// Runs the actions on messages, on their senders and on the chat itself, mostly as coroutines that
// ask TDLib and then update local state. The request methods at the end are the detached entry
// points: they look a message up by id, start the coroutine and, in most cases, pass it through
// runWithToast, which turns a thrown TdError into a toast. Coroutines therefore throw to report
// failure. Blocking and muting change local state before the answer and restore it on refusal,
// while pinning waits for the answer.
Q_DECLARE_LOGGING_CATEGORY(lcConversation)

void ChatViewModel::runWithToast(QCoro::Task<> task, QString toastKey)
{
    // Both arguments are moved into the detached coroutine, so nothing here refers back to the
    // caller's variables.
    detachTask(runReported(std::move(task), std::move(toastKey)));
}

QCoro::Task<bool> ChatViewModel::runReported(QCoro::Task<> task, QString toastKey)
{
    // The view model can be destroyed while the task waits, and a toast may only be emitted if it
    // still exists.
    QPointer<ChatViewModel> self(this);
    try {
        co_await std::move(task);
    } catch (const TdError &error) {
        if (self)
            emit toastRequested(toastKey, error.message());
        co_return false;
    }
    // True means no TdError was thrown, not that something was done: deleting an empty list ends
    // early and still counts as true.
    co_return true;
}

// ---- deleting

void ChatViewModel::deleteMessages(const QList<qint64> &ids)
{
    runWithToast(deleteMessagesNow(ids), u"chatDeleteActionsFailed"_s);
}

// Takes the list by value because the coroutine can outlive the reference that deleteMessages was
// given.
QCoro::Task<> ChatViewModel::deleteMessagesNow(QList<qint64> ids)
{
    if (ids.isEmpty() || m_setup.chatId == 0)
        co_return;
    co_await m_actions->deleteMessages(std::move(ids));
}

// Cancelling is a plain deletion of the one id, so it shares the deletion's failure toast.
void ChatViewModel::cancelSendingMessage(qint64 messageId) { deleteMessages({messageId}); }

QCoro::Task<> ChatViewModel::deleteMessagesFromSender(ChatMessagePtr message)
{
    co_await m_actions->deleteFromSender(std::move(message));
}

// ---- reactions, stickers, Saved Messages

void ChatViewModel::addReaction(qint64 messageId, const QString &emoji)
{
    if (emoji.isEmpty())
        return;
    m_actions->react(messageId, {{u"@type"_s, u"reactionTypeEmoji"_s}, {u"emoji"_s, emoji}});
}

bool ChatViewModel::addCustomReaction(qint64 messageId, const QString &customEmojiId)
{
    bool ok = false;
    const qint64 id = customEmojiId.toLongLong(&ok);
    // Text that is not a whole decimal number, such as "12a", clears ok; "0" parses but is refused
    // as well.
    if (!ok || id == 0)
        return false;
    // int64 travels as its decimal text: a double would round ids above 2^53.
    m_actions->react(messageId,
                     {{u"@type"_s, u"reactionTypeCustomEmoji"_s}, {u"custom_emoji_id"_s, QString::number(id)}});
    // True says the id was valid and the reaction was handed on, not that TDLib accepted it.
    return true;
}

void ChatViewModel::toggleReaction(const ChatMessagePtr &message, const MessageReaction &reaction)
{
    m_actions->toggleReaction(message, reaction);
}

void ChatViewModel::saveFavoriteSticker(qint64 stickerFileId)
{
    // Zero and negative file ids never reach TDLib.
    if (stickerFileId <= 0)
        return;
    m_client->send({{u"@type"_s, u"addFavoriteSticker"_s},
                    {u"sticker"_s, QJsonObject{{u"@type"_s, u"inputFileId"_s}, {u"id"_s, stickerFileId}}}});
}

QCoro::Task<> ChatViewModel::saveToFavorites(QList<qint64> ids)
{
    if (ids.isEmpty())
        co_return;
    const QJsonObject request2 = QJsonObject{{u"@type"_s, u"getMe"_s}};
    const QJsonObject me = co_await ask(request2);
    const std::optional<qint64> myId = TdJson::integer(me, "id"_L1);
    if (!myId)
        throw TdError(0, u"Missing current user id"_s);
    // Saved Messages is the private chat with oneself, so the user's own id from getMe has to come
    // first. The chat this request returns is the target of the forward.
    const QJsonObject request3
        = QJsonObject{{u"@type"_s, u"createPrivateChat"_s}, {u"user_id"_s, *myId}, {u"force"_s, false}};
    const QJsonObject saved = co_await ask(request3);
    const std::optional<qint64> savedId = TdJson::integer(saved, "id"_L1);
    // Code 0 marks an error raised here. As a TdError it reaches the same toast as a refusal from
    // TDLib.
    if (!savedId)
        throw TdError(0, u"Missing Saved Messages chat id"_s);
    co_await m_actions->forward(*savedId, std::move(ids));
}

// ---- pins

QCoro::Task<> ChatViewModel::pinMessage(ChatMessagePtr message)
{
    // A null message ends quietly, so a pin request whose lookup finds nothing shows no toast.
    if (!message)
        co_return;
    QPointer<ChatViewModel> self(this);
    co_await m_actions->pin(message);
    if (!self)
        co_return;
    // The pinned list changes only after the request succeeded; a refusal throws past this line,
    // so there is nothing to roll back.
    m_pinned.pinned(message);
    notify();
}

QCoro::Task<> ChatViewModel::unpinMessage(ChatMessagePtr message)
{
    if (!message)
        co_return;
    QPointer<ChatViewModel> self(this);
    co_await m_actions->unpin(message);
    if (!self)
        co_return;
    // As with pinning, a refusal leaves the local list untouched.
    m_pinned.unpinned(message->id);
    notify();
}

// ---- blocking and reporting

QCoro::Task<> ChatViewModel::blockSender(ChatMessagePtr message)
{
    QPointer<ChatViewModel> self(this);
    const std::optional<QJsonObject> sender = message ? SendRequests::messageSender(message->senderId) : std::nullopt;
    // Unlike pinMessage, a missing message or sender throws here, so the user is told that the
    // block failed.
    if (!sender)
        throw TdError(0, u"Missing message sender"_s);
    const qint64 senderId = *message->senderId;
    // The sender's messages hide at once and show again when TDLib refuses.
    const bool wasBlocked = m_blockedSenderIds.contains(senderId);
    m_blockedSenderIds.insert(senderId);
    // Adding the id hides nothing by itself. The filter has to run again for messages already
    // loaded.
    applyKeywordFilter();
    try {
        const QJsonObject request7 = QJsonObject{{u"@type"_s, u"setMessageSenderBlockList"_s},
                                                 {u"sender_id"_s, *sender},
                                                 {u"block_list"_s, QJsonObject{{u"@type"_s, u"blockListMain"_s}}}};
        co_await ask(request7);
    } catch (const TdError &) {
        // A sender who was in the set beforehand stays there after a refusal; only an entry added
        // by this call is taken out.
        if (self && !wasBlocked) {
            m_blockedSenderIds.remove(senderId);
            applyKeywordFilter();
        }
        // Passed on so that the toast appears and blockAndReportSender stops before it reports.
        throw;
    }
}

QCoro::Task<> ChatViewModel::reportTelegramContent(ChatMessagePtr message)
{
    co_await m_actions->report(std::move(message));
}

QCoro::Task<> ChatViewModel::reportMessage(ChatMessagePtr message) { co_await reportTelegramContent(message); }

QCoro::Task<> ChatViewModel::blockAndReportSender(ChatMessagePtr message)
{
    QPointer<ChatViewModel> self(this);
    // A refused block throws out of here, so no report is sent for a sender who could not be
    // blocked.
    co_await blockSender(message);
    if (!self)
        co_return;
    // The sender is blocked; the report follows on its own and tells only when it fails.
    runWithToast(reportTelegramContent(message), u"chatReportFailed"_s);
}

// ---- translation

void ChatViewModel::setTranslationLoading(qint64 messageId, bool loading)
{
    const ChatMessagePtr record = m_window->byId(messageId);
    // The message may have left the window since the translation was asked for, and then there is
    // nothing to mark.
    if (!record)
        return;
    patch(record, [&](ChatMessage &m) { m.isTranslating = loading; });
    notify();
}

void ChatViewModel::replaceTranslation(qint64 messageId, const QString &text, const QList<MessageTextEntity> &entities,
                                       const QString &languageCode)
{
    const ChatMessagePtr record = m_window->byId(messageId);
    if (!record)
        return;
    // Text, entities, language and the loading flag change in one patch, so the bubble never pairs
    // a new text with the old language.
    patch(record, [&](ChatMessage &m) {
        m.translationText = text;
        m.translationEntities = entities;
        m.translationLanguageCode = languageCode;
        m.isTranslating = false;
    });
    notify();
}

QCoro::Task<> ChatViewModel::translateMessage(qint64 messageId, QString languageCode)
{
    QPointer<ChatViewModel> self(this);
    // The flag set here is cleared on either outcome: by replaceTranslation when the answer
    // arrives, or in the catch before the error goes on.
    setTranslationLoading(messageId, true);
    QJsonObject answer;
    try {
        const QJsonObject request8 = QJsonObject{{u"@type"_s, u"translateMessageText"_s},
                                                 {u"chat_id"_s, m_setup.chatId},
                                                 {u"message_id"_s, messageId},
                                                 {u"to_language_code"_s, languageCode}};
        answer = co_await ask(request8);
    } catch (const TdError &) {
        if (self)
            setTranslationLoading(messageId, false);
        throw;
    }
    if (!self)
        co_return;
    replaceTranslation(messageId, answer.value("text"_L1).toString(), TDParse::textEntities(answer), languageCode);
}

QCoro::Task<> ChatViewModel::translateMessageExternally(qint64 messageId, QString languageCode,
                                                        std::function<QCoro::Task<QString>()> fetch, bool showLoading)
{
    // Follows translateMessage, but the text comes from the given fetch and has no entities. With
    // showLoading off, neither the start nor a failure touches the loading flag.
    QPointer<ChatViewModel> self(this);
    if (showLoading)
        setTranslationLoading(messageId, true);
    QString text;
    try {
        text = co_await fetch();
    } catch (const std::exception &e) {
        if (self && showLoading)
            setTranslationLoading(messageId, false);
        // The fetch may throw other exception types, while runReported catches only TdError.
        // Converting here is what lets the failure reach the toast.
        throw TdError(0, QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    replaceTranslation(messageId, text, {}, languageCode);
}

// ---- membership and notifications

QCoro::Task<> ChatViewModel::joinChat()
{
    QPointer<ChatViewModel> self(this);
    QString result;
    try {
        // The answer's type decides the outcome, so it is kept as text and compared below.
        const QJsonObject request{{u"@type"_s, u"joinChat"_s}, {u"chat_id"_s, m_setup.chatId}};
        const QJsonObject answer = co_await ask(request);
        result = answer.value(u"@type"_s).toString();
    } catch (const TdError &error) {
        // A chat that needs approval may refuse with this instead of the result.
        if (!error.message().contains(u"INVITE_REQUEST_SENT"_s)) {
            if (self)
                emit toastRequested(u"chatJoinFailed"_s, error.message());
            // The toast was already emitted here, so the error is not thrown on; requestJoin adds
            // no toast of its own.
            co_return;
        }
        // Treats this refusal as the matching result, so both forms take the same branch below.
        result = u"chatJoinResultRequestSent"_s;
    }
    if (!self)
        co_return;
    // A request still waiting for approval only sets the flag; the chat counts as joined solely in
    // the next branch.
    if (result == u"chatJoinResultRequestSent"_s) {
        m_joinRequestSent = true;
    } else if (result == u"chatJoinResultSuccess"_s || result == u"ok"_s) {
        m_state->applyJoined();
    } else {
        // Declined, or an approval this client cannot give.
        emit toastRequested(u"chatJoinNotCompleted"_s, QString());
        co_return;
    }
    notify();
}

QCoro::Task<> ChatViewModel::leaveChat()
{
    const QJsonObject request10 = QJsonObject{{u"@type"_s, u"leaveChat"_s}, {u"chat_id"_s, m_setup.chatId}};
    // No local state changes here, and a refusal goes straight to the caller.
    co_await ask(request10);
}

QCoro::Task<> ChatViewModel::toggleMute()
{
    QPointer<ChatViewModel> self(this);
    // Read before the switch flips: it decides the value sent and is what a refusal restores.
    const bool wasMuted = isMuted();
    m_state->setMuted(!wasMuted);
    notify();
    // Only the mute departs from the defaults. With use_default_mute_for off, mute_for applies: 0
    // unmutes a muted chat, and 2147483647, the largest signed 32-bit value, mutes an unmuted one.
    const QJsonObject settings{{u"@type"_s, u"chatNotificationSettings"_s},
                               {u"use_default_mute_for"_s, false},
                               {u"mute_for"_s, wasMuted ? 0 : 2147483647},
                               {u"use_default_sound"_s, true},
                               {u"use_default_show_preview"_s, true},
                               {u"use_default_mute_stories"_s, true},
                               {u"use_default_story_sound"_s, true},
                               {u"use_default_show_story_poster"_s, true},
                               {u"use_default_disable_pinned_message_notifications"_s, true},
                               {u"use_default_disable_mention_notifications"_s, true}};
    try {
        const QJsonObject request11 = QJsonObject{{u"@type"_s, u"setChatNotificationSettings"_s},
                                                  {u"chat_id"_s, m_setup.chatId},
                                                  {u"notification_settings"_s, settings}};
        co_await ask(request11);
    } catch (const TdError &) {
        if (!self)
            co_return;
        // Restores the value from before the call rather than toggling again, so the result does
        // not depend on what happened during the wait.
        m_state->setMuted(wasMuted);
        notify();
        throw;
    }
}

// ---- bubble actions

QCoro::Task<> ChatViewModel::toggleChecklistTask(ChatMessagePtr message, int taskId, bool done)
{
    if (!message)
        co_return;
    co_await m_actions->toggleChecklistTask(std::move(message), taskId, done);
}

bool ChatViewModel::repeatMessage(const ChatMessagePtr &message, bool paidPriceConfirmed)
{
    if (!message)
        return false;
    // A photo needs its loaded image as well as the content type. Every other kind except
    // non-blank plain text is turned down below.
    const bool photo = message->contentType == u"messagePhoto" && message->image.has_value();
    const QString text = message->text.trimmed();
    const bool plainText = message->contentType == u"messageText" && !text.isEmpty();
    if (!photo && !plainText)
        return false;
    // Stars are spent only after the user said yes.
    if (paidMessageStarCount() > 0 && !paidPriceConfirmed) {
        // Nothing has been sent at this point. The signal carries the id and the price, and
        // confirmRepeat comes back with the same id and the price accepted.
        emit paidRepeatConfirmationNeeded(message->id, paidMessageStarCount());
        return false;
    }
    if (photo) {
        // The copy is made from the message id, so the text limit below does not apply to photos.
        m_sender->sendPhotoCopy(message->id);
        return true;
    }
    // Measured after trimming and in UTF-16 units, as QString counts: an emoji outside the basic
    // plane takes 2.
    if (text.size() > SendRequests::kTextLengthMax)
        return false;
    m_sender->sendPlainText(text);
    return true;
}

// ---- who reacted

QCoro::Task<QList<MessageReactionUser>> ChatViewModel::reactionUsers(ChatMessagePtr message, MessageReaction reaction)
{
    QPointer<ChatViewModel> self(this);
    QList<MessageReactionUser> rows;
    if (!message)
        co_return rows;
    const QJsonObject request14 = QJsonObject{
        {u"@type"_s, u"getMessageAddedReactions"_s}, {u"chat_id"_s, m_setup.chatId}, {u"message_id"_s, message->id},
        {u"reaction_type"_s, reaction.type()},       {u"offset"_s, QString()},       {u"limit"_s, 100}};
    const QJsonObject answer = co_await ask(request14);
    for (const QJsonValue &v : answer.value("reactions"_L1).toArray()) {
        // Guards the row count even if the answer holds more entries than the limit asked for. No
        // further page is requested.
        if (rows.size() >= 100)
            break;
        const QJsonObject entry = v.toObject();
        const QJsonObject sender = entry.value("sender_id"_L1).toObject();
        std::optional<qint64> senderId;
        if (sender.value("@type"_L1).toString() == u"messageSenderUser")
            senderId = TdJson::integer(sender, "user_id"_L1);
        else if (sender.value("@type"_L1).toString() == u"messageSenderChat")
            senderId = TdJson::integer(sender, "chat_id"_L1);
        // An entry whose sender is neither a user nor a chat, or lacks its id, is left out and
        // does not count towards the 100.
        if (!senderId)
            continue;
        // Names are fetched one after another, which keeps the rows in TDLib's order.
        const ChatSenderInfo info = co_await m_names->fetch(*senderId);
        // If the chat closes in the middle, the caller gets the rows gathered so far.
        if (!self)
            co_return rows;
        // A missing date becomes 0 rather than dropping the row.
        rows.append({info.name, info.photo, TdJson::integer(entry, "date"_L1).value_or(0)});
    }
    co_return rows;
}

// ---- started from QML: a refusal asks for the failure toast

void ChatViewModel::requestSaveToFavorites(const QList<qint64> &ids)
{
    runWithToast(saveToFavorites(ids), u"chatSaveFailed"_s);
}

void ChatViewModel::requestPin(qint64 messageId)
{
    runWithToast(pinMessage(messageById(messageId)), u"chatTodoSetFailed"_s);
}

void ChatViewModel::requestUnpin(qint64 messageId)
{
    ChatMessagePtr message = messageById(messageId);
    // A pinned message can lie outside the loaded history, so the pinned list is the second place
    // to look.
    if (!message)
        message = m_pinned.find(messageId);
    runWithToast(unpinMessage(message), u"chatTodoUnsetFailed"_s);
}

void ChatViewModel::requestBlockSender(qint64 messageId)
{
    runWithToast(blockSender(messageById(messageId)), u"chatBlockUserFailed"_s);
}

void ChatViewModel::requestReport(qint64 messageId)
{
    runWithToast(reportMessage(messageById(messageId)), u"chatReportFailed"_s);
}

void ChatViewModel::requestBlockAndReport(qint64 messageId)
{
    // This toast covers the block alone; the report that follows runs detached with a toast key of
    // its own.
    runWithToast(blockAndReportSender(messageById(messageId)), u"chatBlockUserFailed"_s);
}

void ChatViewModel::requestDeleteFromSender(qint64 messageId)
{
    runWithToast(deleteMessagesFromSender(messageById(messageId)), u"chatDeleteActionsFailed"_s);
}

void ChatViewModel::requestTranslate(qint64 messageId, const QString &languageCode)
{
    runWithToast(translateMessage(messageId, languageCode), u"chatTranslateFailed"_s);
}

void ChatViewModel::requestTranslateExternally(qint64 messageId, const QString &languageCode,
                                               std::function<QCoro::Task<QString>()> fetch)
{
    // The fetch is moved into the coroutine, which keeps it alive until it has run. Passing true
    // makes the bubble show the loading state.
    runWithToast(translateMessageExternally(messageId, languageCode, std::move(fetch), true), u"chatTranslateFailed"_s);
}

// Needs no toast wrapper because joinChat handles TDLib's refusals itself.
void ChatViewModel::requestJoin() { detachTask(joinChat()); }

void ChatViewModel::requestLeave() { runWithToast(leaveChat(), u"chatRestrictedLeaveFailed"_s); }

void ChatViewModel::requestToggleMute()
{
    // A refusal only flips the switch back.
    detachTask([](QCoro::Task<> task) -> QCoro::Task<> {
        // The task arrives as a parameter, so it lives in the coroutine's own frame. A capture
        // would be lost with the temporary lambda at the first suspension.
        try {
            co_await std::move(task);
        } catch (const TdError &) {}
    }(toggleMute()));
}

void ChatViewModel::requestToggleChecklistTask(qint64 messageId, int taskId, bool done)
{
    runWithToast(toggleChecklistTask(messageById(messageId), taskId, done), u"checklistToggleFailed"_s);
}

// The boolean result is dropped: a message that cannot be repeated simply does nothing.
void ChatViewModel::requestRepeat(qint64 messageId) { repeatMessage(messageById(messageId)); }

// Looks the message up again, since it may have been removed while the question was open.
void ChatViewModel::confirmRepeat(qint64 messageId) { repeatMessage(messageById(messageId), true); }
