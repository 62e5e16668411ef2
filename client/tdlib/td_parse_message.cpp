/*
 * Builds a ChatMessage from a TDLib message object and derives the text shown for its content.
 * message() runs the whole path: it reads the ids and content type, picks service text or
 * messageText(), collects sender, media, forward and reply data, then settles the text together
 * with its entities before constructing the object. Content kinds without a branch of their own
 * fall to _nestedFormattedText(), a recursive search for the first usable string. Entity offsets
 * must fit the text, so the markdown and table steps replace both together. Beyond constant
 * tables, no state is kept between calls.
 */
#include "json_helpers.h"
#include "l10n/app_strings.h"
#include "l10n/telegram_text.h"
#include "td_json_safe.h"
#include "td_parse.h"

#include <QJsonArray>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Bounds the recursion of _nestedFormattedText(), so that deeply nested JSON cannot exhaust the
// stack; levels 0 to 64 are searched, deeper ones count as empty.
constexpr int kMaxNestingDepth = 64;

// Wraps a single value as the argument list for texts with one placeholder named value1.
AppStrings::Args value1(const QString &value) { return {{u"value1"_s, value}}; }

// The text of the content's caption, or nothing when absent or empty (not trimmed).
std::optional<QString> captionOf(const QJsonObject &content)
{
    const auto caption = TdJson::obj(content, "caption"_L1);
    if (!caption)
        return std::nullopt;
    auto text = TdText::str(*caption, "text"_L1);
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

// A caption of blanks still counts as a caption here, since captionOf() does not trim; the
// placeholder replaces just a missing or empty one.
QString captionOr(const QJsonObject &content, const QString &placeholderKey)
{
    return captionOf(content).value_or(telegramText(placeholderKey));
}

// One shared copy of each content type name, so that records do not each hold their own.
std::optional<QString> internedContentType(std::optional<QString> type)
{
    // Built once, on the first call. Returning an element copies a QString that shares its buffer
    // with the set, so many messages of one kind refer to the same characters. A name not listed
    // is passed through unchanged, so adding a kind here affects memory and not behaviour.
    static const QSet<QString> kNames{u"messageText"_s,
                                      u"messageRichMessage"_s,
                                      u"messageAnimation"_s,
                                      u"messageAudio"_s,
                                      u"messageDocument"_s,
                                      u"messagePaidMedia"_s,
                                      u"messagePhoto"_s,
                                      u"messageSticker"_s,
                                      u"messageVideo"_s,
                                      u"messageVideoNote"_s,
                                      u"messageVoiceNote"_s,
                                      u"messageExpiredPhoto"_s,
                                      u"messageExpiredVideo"_s,
                                      u"messageExpiredVideoNote"_s,
                                      u"messageExpiredVoiceNote"_s,
                                      u"messageLiveLocation"_s,
                                      u"messageLocation"_s,
                                      u"messageVenue"_s,
                                      u"messageContact"_s,
                                      u"messageAnimatedEmoji"_s,
                                      u"messageDice"_s,
                                      u"messageGame"_s,
                                      u"messagePoll"_s,
                                      u"messageStakeDice"_s,
                                      u"messageStory"_s,
                                      u"messageChecklist"_s,
                                      u"messageInvoice"_s,
                                      u"messageCall"_s,
                                      u"messageGroupCall"_s,
                                      u"messageVideoChatScheduled"_s,
                                      u"messageVideoChatStarted"_s,
                                      u"messageVideoChatEnded"_s,
                                      u"messageInviteVideoChatParticipants"_s,
                                      u"messagePollOptionAdded"_s,
                                      u"messagePollOptionDeleted"_s,
                                      u"messageBasicGroupChatCreate"_s,
                                      u"messageSupergroupChatCreate"_s,
                                      u"messageChatChangeTitle"_s,
                                      u"messageChatChangePhoto"_s,
                                      u"messageChatDeletePhoto"_s,
                                      u"messageChatOwnerLeft"_s,
                                      u"messageChatOwnerChanged"_s,
                                      u"messageChatHasProtectedContentToggled"_s,
                                      u"messageChatHasProtectedContentDisableRequested"_s,
                                      u"messageChatAddMembers"_s,
                                      u"messageChatJoinByLink"_s,
                                      u"messageChatJoinByRequest"_s,
                                      u"messageChatDeleteMember"_s,
                                      u"messageChatUpgradeTo"_s,
                                      u"messageChatUpgradeFrom"_s,
                                      u"messagePinMessage"_s,
                                      u"messageScreenshotTaken"_s,
                                      u"messageChatSetBackground"_s,
                                      u"messageChatSetTheme"_s,
                                      u"messageChatSetMessageAutoDeleteTime"_s,
                                      u"messageChatBoost"_s,
                                      u"messageForumTopicCreated"_s,
                                      u"messageForumTopicEdited"_s,
                                      u"messageForumTopicIsClosedToggled"_s,
                                      u"messageForumTopicIsHiddenToggled"_s,
                                      u"messageSuggestProfilePhoto"_s,
                                      u"messageSuggestBirthdate"_s,
                                      u"messageCustomServiceAction"_s,
                                      u"messageGameScore"_s,
                                      u"messageManagedBotCreated"_s,
                                      u"messagePaymentSuccessful"_s,
                                      u"messagePaymentSuccessfulBot"_s,
                                      u"messagePaymentRefunded"_s,
                                      u"messageGiftedPremium"_s,
                                      u"messagePremiumGiftCode"_s,
                                      u"messageGiveawayCreated"_s,
                                      u"messageGiveaway"_s,
                                      u"messageGiveawayCompleted"_s,
                                      u"messageGiveawayWinners"_s,
                                      u"messageGiftedStars"_s,
                                      u"messageGiftedTon"_s,
                                      u"messageGiveawayPrizeStars"_s,
                                      u"messageGift"_s,
                                      u"messageUpgradedGift"_s,
                                      u"messageRefundedUpgradedGift"_s,
                                      u"messageUpgradedGiftPurchaseOffer"_s,
                                      u"messageUpgradedGiftPurchaseOfferRejected"_s,
                                      u"messagePaidMessagesRefunded"_s,
                                      u"messagePaidMessagePriceChanged"_s,
                                      u"messageDirectMessagePriceChanged"_s,
                                      u"messageChecklistTasksDone"_s,
                                      u"messageChecklistTasksAdded"_s,
                                      u"messageSuggestedPostApprovalFailed"_s,
                                      u"messageSuggestedPostApproved"_s,
                                      u"messageSuggestedPostDeclined"_s,
                                      u"messageSuggestedPostPaid"_s,
                                      u"messageSuggestedPostRefunded"_s,
                                      u"messageContactRegistered"_s,
                                      u"messageUsersShared"_s,
                                      u"messageChatShared"_s,
                                      u"messageBotWriteAccessAllowed"_s,
                                      u"messageWebAppDataSent"_s,
                                      u"messageWebAppDataReceived"_s,
                                      u"messagePassportDataSent"_s,
                                      u"messagePassportDataReceived"_s,
                                      u"messageProximityAlertTriggered"_s,
                                      u"messageUnsupported"_s};
    if (type) {
        const auto it = kNames.constFind(*type);
        if (it != kNames.cend())
            return *it;
    }
    return type;
}

// Whole names are compared, so messageGift does not match messageGiftedStars.
bool typeIn(const QString &type, std::initializer_list<QStringView> names)
{
    for (QStringView name : names) {
        if (type == name)
            return true;
    }
    return false;
}

// The first key that reads as an integer wins, even when its value is 0: with star_count 0 and
// price 5 the result is 0. The final 0 for no match looks the same as a stored 0, and the callers
// here treat both as off.
qint64 firstInteger(const QJsonObject &object, std::initializer_list<QLatin1StringView> keys)
{
    for (QLatin1StringView key : keys) {
        if (const auto v = TdJson::integer(object, key))
            return *v;
    }
    return 0;
}

// Folds an empty text into no value, so a caller can chain value_or() or test one condition.
// Blanks are kept, unlike in _cleanString().
std::optional<QString> nonEmpty(std::optional<QString> text)
{
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

// TDLib's int64 ids come as decimal texts; an id is never display text.
bool isIdKey(const QString &key) { return key == u"id" || key.endsWith(u"_id") || key.endsWith(u"_ids"); }

// Whether the display text of the content is its own text or caption as TDLib sent it,
// rather than a placeholder, a title or a text derived from other fields.
bool textIsOwnFormattedText(const QJsonObject &content)
{
    const QString type = TdText::type(content);
    if (type == u"messageText")
        return true;
    // Without a caption these kinds show a placeholder or a file name, which must not be parsed as
    // markdown, so they qualify just with a caption.
    if (typeIn(type, {u"messagePhoto", u"messageVideo", u"messageAnimation", u"messageAudio", u"messageDocument"}))
        return captionOf(content).has_value();
    return false;
}

} // namespace

// Trims, and turns a blank text into no value; message() relies on this to fall from a blank
// sender_tag to author_signature.
std::optional<QString> TDParse::_cleanString(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Decides whether message() marks a record as service and whether messageText() hands over to
// serviceText(). A kind listed here without a branch in serviceText() shows the generic system
// text, as messageChatSetTheme does.
bool TDParse::isServiceContent(const std::optional<QString> &type)
{
    if (!type)
        return false;
    static const QStringView kinds[] = {
        u"messageBasicGroupChatCreate",
        u"messageSupergroupChatCreate",
        u"messageChatChangeTitle",
        u"messageChatChangePhoto",
        u"messageChatDeletePhoto",
        u"messageChatAddMembers",
        u"messageChatJoinByLink",
        u"messageChatJoinByRequest",
        u"messageChatDeleteMember",
        u"messageChatUpgradeTo",
        u"messageChatUpgradeFrom",
        u"messagePinMessage",
        u"messagePaidMessagePriceChanged",
        u"messageDirectMessagePriceChanged",
        u"messageContactRegistered",
        u"messageChatSetTheme",
        u"messageCustomServiceAction",
        u"messageChatSetMessageAutoDeleteTime",
        u"messageVideoChatStarted",
        u"messageVideoChatEnded",
        u"messageForumTopicCreated",
        u"messageChatBoost",
        u"messageScreenshotTaken",
        u"messageExpiredPhoto",
        u"messageExpiredVideo",
        u"messageExpiredVideoNote",
        u"messageExpiredVoiceNote",
    };
    for (QStringView kind : kinds) {
        if (*type == kind)
            return true;
    }
    return false;
}

// Picks the largest unit that divides the time exactly, so nothing is rounded: 172800 gives 2
// days, 7200 gives 2 hours, 5400 gives 90 minutes and 90 gives 90 seconds. One day has its own
// text, and anything below 1 reads as off.
QString TDParse::formatDuration(qint64 s)
{
    if (s < 1)
        return AppStrings::t(u"chatInfoAutoDeleteOff"_s);
    if (s % 86400 == 0) {
        const qint64 days = s / 86400;
        if (days == 1)
            return AppStrings::t(u"chatInfoAutoDeleteOneDay"_s);
        return telegramText(u"tdMessageDaysDuration"_s, value1(QString::number(days)));
    }
    // Whole days are already handled, yet the hour count can still exceed 24: 90000 gives 25
    // hours.
    if (s % 3600 != 0) {
        if (s % 60 != 0)
            return telegramText(u"tdMessageSecondsDuration"_s, value1(QString::number(s)));
        return telegramText(u"tdMessageMinutesDuration"_s, value1(QString::number(s / 60)));
    }
    return telegramText(u"tdMessageHoursDuration"_s, value1(QString::number(s / 3600)));
}

// Missing content becomes an empty object, whose empty type matches no branch and ends at the
// generic system text. The same ending serves service kinds without wording of their own.
QString TDParse::serviceText(const std::optional<QJsonObject> &content)
{
    const QJsonObject c = content.value_or(QJsonObject());
    const QString type = TdText::type(c);
    if (type == u"messageContactRegistered")
        return telegramText(u"tdMessageUserJoinedTelegram"_s);
    if (type == u"messageChatChangeTitle")
        return telegramText(u"tdMessageGroupNameChanged"_s, value1(TdText::nameOr(c, "title"_L1)));
    if (type == u"messageChatChangePhoto")
        return telegramText(u"tdMessageGroupPhotoUpdated"_s);
    if (type == u"messageChatDeletePhoto")
        return telegramText(u"tdMessageGroupPhotoDeleted"_s);
    if (type == u"messageChatAddMembers")
        return telegramText(u"tdMessageNewMemberJoinedGroup"_s);
    if (type == u"messageChatJoinByLink")
        return telegramText(u"tdMessageJoinedGroupByLink"_s);
    if (type == u"messageChatJoinByRequest")
        return AppStrings::t(u"groupManagementLogJoinedGroup"_s);
    if (type == u"messageChatDeleteMember")
        return telegramText(u"tdMessageMemberLeftGroup"_s);
    if (type == u"messagePinMessage")
        return telegramText(u"tdMessageMessagePinned"_s);
    if (type == u"messagePaidMessagePriceChanged" || type == u"messageDirectMessagePriceChanged") {
        // Several key names are accepted for the price. Zero, a negative number or no price at all
        // reads as paid messages being disabled.
        const qint64 stars = firstInteger(c, {"paid_message_star_count"_L1, "star_count"_L1, "price"_L1});
        if (stars < 1)
            return telegramText(u"tdMessagePaidMessagesDisabled"_s);
        return telegramText(u"tdMessagePaidMessagePriceChanged"_s, value1(QString::number(stars)));
    }
    if (type == u"messageChatSetMessageAutoDeleteTime") {
        // The period may be an object with a time field or a bare integer under one of several
        // keys. Once the object form is found the other keys are not tried, and a missing time
        // counts as 0.
        qint64 period = 0;
        if (const auto setting = TdJson::obj(c, "message_auto_delete_time"_L1))
            period = TdJson::integer(*setting, "time"_L1).value_or(0);
        else
            period = firstInteger(c, {"message_auto_delete_time"_L1, "time"_L1, "auto_delete_time"_L1});
        // Checked before formatting because formatDuration() has a different wording for off. A
        // period of 604800 passes and is shown as 7 days.
        if (period < 1)
            return telegramText(u"tdMessageAutoDeleteTimerDisabled"_s);
        return telegramText(u"tdMessageAutoDeleteTimerChanged"_s, value1(formatDuration(period)));
    }
    if (type == u"messageBasicGroupChatCreate" || type == u"messageSupergroupChatCreate")
        return telegramText(u"tdMessageGroupCreated"_s);
    if (type == u"messageVideoChatStarted")
        return telegramText(u"tdMessageGroupVideoChatStarted"_s);
    if (type == u"messageVideoChatEnded")
        return telegramText(u"tdMessageGroupVideoChatEnded"_s);
    if (type == u"messageForumTopicCreated")
        return AppStrings::t(u"groupManagementLogCreatedTopic"_s);
    if (type == u"messageChatBoost")
        return telegramText(u"tdMessageBoostedGroup"_s);
    if (type == u"messageScreenshotTaken")
        return AppStrings::t(u"secretChatScreenshot"_s);
    return telegramText(u"tdMessageSystemMessage"_s);
}

// Lists the users a service message is about. For joins that is the sender, so message() must have
// filled f.senderId before it calls this; for additions and removals the ids come from the
// content. Other kinds give an empty list.
QList<qint64> TDParse::serviceUserIds(const std::optional<QJsonObject> &content, std::optional<qint64> senderId)
{
    if (!content)
        return {};
    const QString type = TdText::type(*content);
    if (type == u"messageChatAddMembers") {
        // The user_ids key is read just when member_user_ids gives no list.
        if (auto ids = TdJson::int64Array(*content, "member_user_ids"_L1))
            return *ids;
        return TdJson::int64Array(*content, "user_ids"_L1).value_or(QList<qint64>());
    }
    if (type == u"messageChatJoinByLink" || type == u"messageChatJoinByRequest") {
        // Ids below 1 are not taken as users, which drops the negative chat ids that a
        // messageSenderChat sender can carry.
        if (senderId && *senderId >= 1)
            return {*senderId};
        return {};
    }
    if (type == u"messageChatDeleteMember") {
        const auto userId = TdJson::integer(*content, "user_id"_L1);
        if (userId && *userId > 0)
            return {*userId};
    }
    return {};
}

// Searches depth first and returns the first non-blank text it meets. An object is tried as
// formatted text, rich text or rich message, then by its preferred keys, then by its remaining
// keys. A typed attempt that finds nothing does not end the search, so the object's fields are
// still walked.
QString TDParse::_nestedFormattedText(const QJsonValue &value, int depth)
{
    if (depth > kMaxNestingDepth)
        return QString();
    if (value.isString()) {
        const QString trimmed = value.toString().trimmed();
        // Strings starting with "message" are passed over, which keeps type names like messageText
        // from being shown.
        if (trimmed.isEmpty() || trimmed.startsWith(u"message"))
            return QString();
        return trimmed;
    }
    if (value.isArray()) {
        // Elements are tried in array order and the first hit ends the walk, so texts are not
        // joined.
        for (const QJsonValue &element : value.toArray()) {
            QString text = _nestedFormattedText(element, depth + 1);
            if (!text.isEmpty())
                return text;
        }
        return QString();
    }
    if (!value.isObject())
        return QString();

    const QJsonObject object = value.toObject();
    const QString type = TdText::type(object);
    if (type == u"formattedText") {
        const QString text = TdText::strOr(object, "text"_L1).trimmed();
        if (!text.isEmpty())
            return text;
    }
    if (!type.isEmpty() && _isRichTextType(type)) {
        const QString text = richTextText(object).trimmed();
        if (!text.isEmpty())
            return text;
    }
    if (type == u"richMessage") {
        if (const auto rich = _richMessageText(object)) {
            const QString text = rich->text.trimmed();
            if (!text.isEmpty())
                return text;
        }
    }
    static const QLatin1StringView preferred[] = {"text"_L1, "caption"_L1, "title"_L1, "description"_L1};
    // These fields go first, in this order, so a title is preferred to an address field that would
    // sort before it. A missing key gives an undefined value, which falls through the type checks
    // to an empty result.
    for (QLatin1StringView key : preferred) {
        QString text = _nestedFormattedText(object.value(key), depth + 1);
        if (!text.isEmpty())
            return text;
    }
    // QJsonObject walks its keys in sorted order.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        // Skips the type name, the keys already tried above and id keys, whose decimal strings
        // would otherwise be taken for text: "custom_emoji_id" with "123" is passed over.
        if (key == u"@type" || key == u"text" || key == u"caption" || key == u"title" || key == u"description"
            || isIdKey(key))
            continue;
        QString text = _nestedFormattedText(it.value(), depth + 1);
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

// Produces the display text of a content object, both for message() and for the chat list preview.
// Service kinds are split off first, then come the kinds with a caption or label of their own,
// which return before the nested search could pick up an unrelated string. The result can be
// empty, for instance for a messageText that has no text.
QString TDParse::messageText(const QJsonObject &content)
{
    const QString type = TdText::type(content);
    if (isServiceContent(type))
        return serviceText(content);
    if (type == u"messageText") {
        const auto text = TdJson::obj(content, "text"_L1);
        return text ? TdText::strOr(*text, "text"_L1) : QString();
    }
    if (type == u"messageRichMessage") {
        if (const auto rich = _richMessageText(TdJson::obj(content, "message"_L1)))
            return rich->text;
        return telegramText(u"chatSearchMessageResultLabel"_s);
    }
    if (type == u"messagePhoto")
        return captionOr(content, u"composerImagePreview"_s);
    if (type == u"messageVideo")
        return captionOr(content, u"chatVideoPlaceholder"_s);
    if (type == u"messageAnimation")
        return captionOr(content, u"composerAnimatedEmojiPreview"_s);
    if (type == u"messageAudio")
        return captionOr(content, u"tdMessageMusic"_s);
    if (type == u"messageDocument") {
        // The caption comes first, then the file name, then a general attachment label; an empty
        // file name counts as none.
        if (auto caption = captionOf(content))
            return *caption;
        const auto document = TdJson::obj(content, "document"_L1);
        const auto name = document ? nonEmpty(TdText::name(*document, "file_name"_L1)) : std::nullopt;
        if (name)
            return telegramText(u"tdMessageFileWithName"_s, value1(*name));
        return telegramText(u"channelsFileAttachment"_s);
    }
    if (type == u"messageSticker") {
        const auto sticker = TdJson::obj(content, "sticker"_L1);
        const auto emoji = sticker ? nonEmpty(TdText::str(*sticker, "emoji"_L1)) : std::nullopt;
        if (emoji)
            return telegramText(u"tdMessageStickerWithEmoji"_s, value1(*emoji));
        return telegramText(u"tdMessageStickerPreview"_s);
    }
    if (type == u"messageAnimatedEmoji") {
        // TDLib 1.8.65 carries the emoji on the content itself.
        auto emoji = nonEmpty(TdText::str(content, "emoji"_L1));
        if (!emoji) {
            if (const auto animated = TdJson::obj(content, "animated_emoji"_L1))
                emoji = nonEmpty(TdText::str(*animated, "emoji"_L1));
        }
        return emoji.value_or(telegramText(u"composerAnimatedEmojiPreview"_s));
    }
    if (type == u"messageVoiceNote")
        return telegramText(u"composerVoicePreview"_s);
    if (type == u"messageVideoNote")
        return telegramText(u"tdMessageVideoMessage"_s);
    if (type == u"messageLocation" || type == u"messageVenue")
        return telegramText(u"composerLocationPreview"_s);
    if (type == u"messageContact")
        return telegramText(u"tdMessageContactCard"_s);
    if (type == u"messagePoll")
        return telegramText(u"tdMessagePoll"_s);
    if (type == u"messageChecklist") {
        // This is the title that formattedTextForContent() takes its entities from, so their
        // offsets fit the text returned here. An empty title gives the placeholder here and no
        // entities there.
        if (const auto list = TdJson::obj(content, "list"_L1)) {
            if (const auto title = TdJson::obj(*list, "title"_L1)) {
                const QString text = TdText::strOr(*title, "text"_L1);
                if (!text.isEmpty())
                    return text;
            }
        }
        return telegramText(u"tdMessageChecklist"_s);
    }
    if (type == u"messageCall") {
        const bool video = TdJson::boolean(content, "is_video"_L1).value_or(false);
        return telegramText(video ? u"tdMessageVideoCall"_s : u"tdMessageVoiceCall"_s);
    }
    // The result of the throw is not part of this text; message() stores it in diceValue.
    if (type == u"messageDice")
        return nonEmpty(TdText::str(content, "emoji"_L1)).value_or(telegramText(u"tdMessageDice"_s));
    if (type == u"messageGame")
        return telegramText(u"tdMessageGame"_s);
    if (type == u"messageInvoice")
        return telegramText(u"tdMessageProduct"_s);
    if (type == u"messageStory")
        return telegramText(u"tdMessageForwardedStory"_s);
    if (typeIn(type, {u"messageGiveaway", u"messageGiveawayWinners", u"messageGiveawayCompleted"}))
        return telegramText(u"tdMessageGiveaway"_s);
    if (type == u"messagePaidMedia")
        return telegramText(u"tdMessagePaidContent"_s);
    if (typeIn(type,
               {u"messageGift", u"messagePremiumGiftCode", u"messageGiftedPremium", u"messageGiftedStars",
                u"messageGiftedTon", u"messageUpgradedGift", u"messageRefundedUpgradedGift"}))
        return telegramText(u"tdMessageGift"_s);
    if (typeIn(type,
               {u"messageSuggestedPostInfo", u"messageSuggestedPostApproved", u"messageSuggestedPostApprovalFailed",
                u"messageSuggestedPostDeclined", u"messageSuggestedPostPaid", u"messageSuggestedPostRefunded"}))
        return telegramText(u"tdMessageSubmission"_s);
    if (type == u"messageUnsupported")
        return telegramText(u"tdMessageUnsupportedCurrentVersion"_s);
    // Only a background's name and its file's metadata: nothing to show.
    if (type == u"messageChatSetBackground")
        return telegramText(u"chatSearchMessageResultLabel"_s);
    // Reached by kinds with no branch above. The search may find nothing, for example if the
    // content holds just ids and numbers, and then the generic label is shown.
    const QString nested = _nestedFormattedText(content);
    return nested.isEmpty() ? telegramText(u"chatSearchMessageResultLabel"_s) : nested;
}

// Null when the id is missing; other absent fields take defaults such as chat id 0 or date 0. The
// order inside matters: sender before service users, entities before markdown, markdown before
// tables, and all of it before the final moves.
ChatMessagePtr TDParse::message(const QJsonObject &m)
{
    const auto id = TdJson::integer(m, "id"_L1);
    if (!id)
        return nullptr;
    const qint64 chatId = TdJson::integer(m, "chat_id"_L1).value_or(0);
    const bool isOutgoing = TdJson::boolean(m, "is_outgoing"_L1).value_or(false);
    const qint64 date = TdJson::integer(m, "date"_L1).value_or(0);

    const auto content = TdJson::obj(m, "content"_L1);
    // Absent content or an absent type leaves this unset, and typeName is then an empty string
    // that matches none of the comparisons below. A match on typeName therefore implies that
    // content is set, which is why those branches dereference it without a test.
    const std::optional<QString> type = internedContentType(content ? TdText::typeOpt(*content) : std::nullopt);
    const QString typeName = type.value_or(QString());
    ChatMessageFields f;
    f.isService = isServiceContent(type);

    if (typeName == u"messageCall") {
        f.isCall = true;
        f.callIsVideo = TdJson::boolean(*content, "is_video"_L1).value_or(false);
        f.callDuration = TdJson::integer(*content, "duration"_L1).value_or(0);
        if (const auto reason = TdJson::obj(*content, "discard_reason"_L1))
            f.callDiscardReason = TdText::typeOpt(*reason);
    }

    QString text;
    // Missing content has to be caught before messageText(), which takes an object and not an
    // optional.
    if (f.isService)
        text = serviceText(content);
    else if (!content)
        text = telegramText(u"chatSearchMessageResultLabel"_s);
    else
        text = messageText(*content);

    // Users and chats go into the same field, so senderId may hold a chat id. With another sender
    // type it stays unset.
    if (const auto sender = TdJson::obj(m, "sender_id"_L1)) {
        const QString senderType = TdText::type(*sender);
        if (senderType == u"messageSenderUser")
            f.senderId = TdJson::integer(*sender, "user_id"_L1);
        else if (senderType == u"messageSenderChat")
            f.senderId = TdJson::integer(*sender, "chat_id"_L1);
    }

    // Held as a whole until its members are moved into f near the end; the moved ones must not be
    // read after that.
    MediaAttachment media = mediaAttachment(content);

    std::optional<QString> forwardSenderName;
    std::optional<qint64> forwardFromUserId;
    std::optional<qint64> forwardFromChatId;
    // Users are kept by id alone, chats and channels by id plus an optional signature, and hidden
    // users by name alone since TDLib gives no id for them. These values wait in locals because
    // they are set on the finished message and not through f.
    if (const auto forward = TdJson::obj(m, "forward_info"_L1)) {
        if (const auto origin = TdJson::obj(*forward, "origin"_L1)) {
            const QString originType = TdText::type(*origin);
            if (originType == u"messageOriginUser") {
                forwardFromUserId = TdJson::integer(*origin, "sender_user_id"_L1);
            } else if (originType == u"messageOriginChat") {
                forwardFromChatId = TdJson::integer(*origin, "sender_chat_id"_L1);
                forwardSenderName = _cleanString(TdText::name(*origin, "author_signature"_L1));
            } else if (originType == u"messageOriginChannel") {
                forwardFromChatId = TdJson::integer(*origin, "chat_id"_L1);
                forwardSenderName = _cleanString(TdText::name(*origin, "author_signature"_L1));
            } else if (originType == u"messageOriginHiddenUser") {
                forwardSenderName = TdText::name(*origin, "sender_name"_L1);
            }
        }
    }

    if (const auto replyTo = TdJson::obj(m, "reply_to"_L1)) {
        // Replies to anything else, such as a story, leave the id unset.
        if (TdText::type(*replyTo) == u"messageReplyToMessage")
            f.replyToMessageId = TdJson::integer(*replyTo, "message_id"_L1);
    }

    // Kept apart from entities, which may be replaced or moved below; customEmoji is read from
    // this untouched list.
    const QList<MessageTextEntity> contentEntities = messageTextEntities(content);
    QList<MessageTextEntity> entities = contentEntities;
    // Inline markdown reads only a text or caption that TDLib sent without entities.
    if (!f.isService && content && textIsOwnFormattedText(*content) && entities.isEmpty()
        && !_containsPublicMention(text)) {
        // The new entities' offsets refer to the returned text, so the two are taken as a pair.
        // Without a result both stay as they were.
        if (auto markdown = _markdownText(text)) {
            text = std::move(markdown->text);
            entities = std::move(markdown->entities);
        }
    }

    // Fills the starting counts, with 0 for missing ones, whereas applyInteractionInfo() keeps the
    // old count on a later update. In both, reply_count has priority over comment_count.
    if (const auto info = TdJson::obj(m, "interaction_info"_L1)) {
        f.viewCount = TdJson::integer(*info, "view_count"_L1).value_or(0);
        if (const auto replyInfo = TdJson::obj(*info, "reply_info"_L1)) {
            f.hasCommentThread = true;
            f.commentCount = TdJson::integer(*replyInfo, "reply_count"_L1)
                                 .value_or(TdJson::integer(*replyInfo, "comment_count"_L1).value_or(0));
            f.lastCommentMessageId = TdJson::integer(*replyInfo, "last_message_id"_L1);
        }
    }

    // Assigned before the table step, which appends to this list.
    f.richBlocks = richMessageBlocks(content);
    // Rich messages already have blocks from the call above, so tables are looked for just in
    // other kinds. The extraction gets the text after the markdown step and returns text and
    // entities that belong together; keeping one old half would misplace the formatting.
    if (typeName != u"messageRichMessage") {
        MarkdownTableExtraction tables = _extractMarkdownTables(text, entities);
        text = std::move(tables.text);
        entities = std::move(tables.entities);
        f.richBlocks.append(tables.blocks);
    }

    f.contentType = type;
    // The tag is preferred, and the signature is read when the tag is missing or blank. With
    // neither, the title stays unset.
    f.senderTitle = _cleanString(TdText::name(m, "sender_tag"_L1));
    if (!f.senderTitle)
        f.senderTitle = _cleanString(TdText::name(m, "author_signature"_L1));
    // 0 marks a message outside any album.
    f.mediaAlbumId = TdJson::integer(m, "media_album_id"_L1).value_or(0);

    f.checklist = checklistAttachment(content);
    f.location = locationAttachment(content);
    f.voice = voiceAttachment(content);
    // The raw emoji is kept even if empty, unlike in messageText(), and both fields stay unset
    // when absent.
    if (typeName == u"messageDice") {
        f.diceEmoji = TdText::str(*content, "emoji"_L1);
        f.diceValue = TdJson::integer(*content, "value"_L1);
    }
    f.image = std::move(media.image);
    f.imageWidth = media.imageWidth;
    f.imageHeight = media.imageHeight;
    f.document = std::move(media.document);
    f.music = std::move(media.music);
    f.animatedSticker = std::move(media.animatedSticker);
    f.videoSticker = std::move(media.videoSticker);
    f.video = std::move(media.video);
    f.videoDuration = media.videoDuration;
    f.stickerFileId = media.stickerFileId;
    f.stickerSetId = media.stickerSetId;
    f.isAnimatedEmoji = media.isAnimatedEmoji;

    // Needs the sender read further up: a join message takes its user from f.senderId.
    f.serviceUserIds = serviceUserIds(content, f.senderId);
    f.customEmoji = customEmojiEntitiesFrom(contentEntities);
    f.linkPreview = content ? linkPreview(TdJson::obj(*content, "link_preview"_L1)) : std::nullopt;

    // A markup has one type, so at most one of the three results below says something: inline
    // rows, a reply keyboard or its removal.
    const auto markup = TdJson::obj(m, "reply_markup"_L1);
    f.buttonRows = messageButtonRows(markup);
    f.replyKeyboard = replyKeyboardMarkup(markup);
    f.removesReplyKeyboard = isReplyKeyboardRemove(markup);

    // An edit date of 0, or none, means the message was not edited.
    f.isEdited = TdJson::integer(m, "edit_date"_L1).value_or(0) >= 1;
    f.canBeEdited = TdJson::boolean(m, "can_be_edited"_L1).value_or(false);
    // No sending state, as for a delivered message, leaves both flags false; they cannot both be
    // true.
    const QString sendingState = TdJson::typeOf(m, "sending_state"_L1);
    f.isSending = sendingState == u"messageSendingStatePending";
    f.isFailed = sendingState == u"messageSendingStateFailed";
    // Done after the table step, which may have rewritten the list.
    f.textEntities = std::move(entities);

    // text and f are moved from here, so anything that belongs in them has to be set above.
    auto message = std::make_shared<ChatMessage>(chatId, date, *id, isOutgoing, std::move(text), std::move(f));
    // The reactions and forward data go on the object after construction; applyInteractionInfo()
    // can replace the reactions again later.
    message->reactions = reactionsFrom(m);
    message->forwardSenderName = std::move(forwardSenderName);
    message->forwardFromUserId = forwardFromUserId;
    message->forwardFromChatId = forwardFromChatId;
    return message;
}
