/*
 * Turns TDLib's JSON for chats and users into the client's own values: chat summaries, display
 * names, last-seen texts, phone numbers and the CurrentUser record. The chat parser combines the
 * kind, photo and draft helpers with the message parser for its last message, while
 * CurrentUser::fromUser builds on the name, phone and photo helpers. Apart from one compiled
 * regular expression nothing is kept between calls. Absent fields generally turn into empty or
 * default values, but a chat without an id gives no summary.
 */
#include "current_user.h"
#include "json_helpers.h"
#include "l10n/app_strings.h"
#include "l10n/telegram_text.h"
#include "phone_numbers.h"
#include "td_json_safe.h"
#include "td_parse.h"
#include "user_store.h"

#include <QRegularExpression>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

// Compiled once, on the first call. The pattern also matches digits of other scripts, so just
// ASCII 0 to 9 survive in formatPhone.
const QRegularExpression &nonDigitsRegExp()
{
    static const QRegularExpression re(u"[^0-9]"_s);
    return re;
}

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Nothing when there is no usernames object. The text may still be empty, so userName tests for
// that before adding an @.
std::optional<QString> editableUsernameOf(const QJsonObject &user)
{
    const auto usernames = TdJson::obj(user, "usernames"_L1);
    return usernames ? TdText::str(*usernames, "editable_username"_L1) : std::nullopt;
}

} // namespace

ChatKind TDParse::chatKind(const QJsonObject &chat)
{
    const auto type = TdJson::obj(chat, "type"_L1);
    const QString name = type ? TdText::type(*type) : QString();
    if (name == u"chatTypePrivate")
        return ChatKind::privateChat;
    if (name == u"chatTypeSecret")
        return ChatKind::secret;
    if (name == u"chatTypeBasicGroup")
        return ChatKind::group;
    // Supergroups and channels share one TDLib type, so the flag tells them apart; without it the
    // chat counts as a group. A matching name implies that type holds a value.
    if (name == u"chatTypeSupergroup")
        return TdJson::boolean(*type, "is_channel"_L1).value_or(false) ? ChatKind::channel : ChatKind::group;
    return ChatKind::unknown;
}

std::optional<TdFileRef> TDParse::smallPhoto(const std::optional<QJsonObject> &photo)
{
    if (!photo)
        return std::nullopt;
    const auto miniThumb = decodeMiniThumb(TdJson::obj(*photo, "minithumbnail"_L1));
    const auto small = TdJson::obj(*photo, "small"_L1);
    const auto id = small ? TdJson::integer(*small, "id"_L1) : std::nullopt;
    if (!id)
        return std::nullopt;
    return TdFileRef{*id, miniThumb, nullptr};
}

// Returns plain text without entities. No draft, a draft of another kind and an empty text all
// give the same empty string.
QString TDParse::draftText(const std::optional<QJsonObject> &draft)
{
    if (!draft)
        return QString();
    // TDLib 1.8.65 keeps the draft in "content" (draftMessageContentText); older ones in
    // "input_message_text" (inputMessageText).
    std::optional<QJsonObject> input = TdJson::obj(*draft, "content"_L1);
    // A content object of another type does not end the search; the older field is still tried
    // before giving up.
    if (!input || TdText::type(*input) != u"draftMessageContentText") {
        input = TdJson::obj(*draft, "input_message_text"_L1);
        if (!input || TdText::type(*input) != u"inputMessageText")
            return QString();
    }
    const auto text = TdJson::obj(*input, "text"_L1);
    return text ? TdText::strOr(*text, "text"_L1) : QString();
}

ChatSummaryPtr TDParse::chat(const QJsonObject &chat)
{
    const auto id = TdJson::integer(chat, "id"_L1);
    if (!id)
        return nullptr;

    ChatMessagePtr lastMessage;
    qint64 lastMessageId = 0;
    qint64 lastMessageDate = 0;
    QString preview;
    if (const auto last = TdJson::obj(chat, "last_message"_L1)) {
        lastMessageId = TdJson::integer(*last, "id"_L1).value_or(0);
        lastMessageDate = TdJson::integer(*last, "date"_L1).value_or(0);
        // Null if the message has no id. The preview is read from the raw content instead, so it
        // still appears then, and it keeps markdown that message() may take out of its own text.
        lastMessage = message(*last);
        if (const auto content = TdJson::obj(*last, "content"_L1))
            preview = messageText(*content);
    }

    std::optional<qint64> userId;
    const ChatKind kind = chatKind(chat);
    if (kind == ChatKind::privateChat || kind == ChatKind::secret) {
        if (const auto type = TdJson::obj(chat, "type"_L1))
            userId = TdJson::integer(*type, "user_id"_L1);
    }

    auto summary = std::make_shared<ChatSummary>(*id, userId, lastMessage);
    summary->title = TdText::name(chat, "title"_L1).value_or(u"\u2014"_s);
    summary->lastMessageText = preview;
    summary->lastMessageId = lastMessageId;
    summary->lastMessageDate = lastMessageDate;
    summary->unreadCount = TdJson::integer(chat, "unread_count"_L1).value_or(0);
    summary->kind = kind;
    summary->photo = smallPhoto(TdJson::obj(chat, "photo"_L1));
    summary->isMarkedAsUnread = TdJson::boolean(chat, "is_marked_as_unread"_L1).value_or(false);
    summary->draftText = draftText(TdJson::obj(chat, "draft_message"_L1));
    summary->viewAsTopics = TdJson::boolean(chat, "view_as_topics"_L1).value_or(false);
    if (const auto settings = TdJson::obj(chat, "notification_settings"_L1))
        summary->isMuted = TdJson::integer(*settings, "mute_for"_L1).value_or(0) >= 1;

    // A chat has one position per list. The main list supplies the order and pin state, the
    // archive just its order, and positions in other lists are ignored.
    for (const QJsonObject &position : TdJson::objects(chat, "positions"_L1).value_or(QList<QJsonObject>())) {
        const QString list = TdJson::typeOf(position, "list"_L1);
        if (list == u"chatListMain") {
            summary->order = TdJson::integer(position, "order"_L1).value_or(0);
            summary->isPinned = TdJson::boolean(position, "is_pinned"_L1).value_or(false);
            summary->isProxySponsored = TdJson::typeOf(position, "source"_L1) == u"chatSourceMtprotoProxy";
            // A proxy-sponsored chat counts as pinned even if is_pinned is false. This must follow
            // the read of is_pinned, which would otherwise undo it.
            if (summary->isProxySponsored)
                summary->isPinned = true;
        } else if (list == u"chatListArchive") {
            summary->archiveOrder = TdJson::integer(position, "order"_L1).value_or(0);
        }
    }
    return summary;
}

// Tries three sources in turn: the non-empty name parts joined by a space, then @username, then a
// localized text holding the id. Skipping empty parts avoids a stray space when one name is
// missing.
QString TDParse::userName(const QJsonObject &user)
{
    QStringList parts;
    for (QLatin1StringView key : {"first_name"_L1, "last_name"_L1}) {
        const QString part = TdText::nameOr(user, key);
        if (!part.isEmpty())
            parts.append(part);
    }
    if (!parts.isEmpty())
        return parts.join(u' ');
    const auto username = editableUsernameOf(user);
    if (username && !username->isEmpty())
        return u'@' + *username;
    const qint64 id = TdJson::integer(user, "id"_L1).value_or(0);
    return AppStrings::t(u"chatUserFallbackName"_s, {{u"value1"_s, QString::number(id)}});
}

// Compares calendar days in local time, not elapsed hours: seen at 23:50 and asked at 00:10 gives
// yesterday, although 20 minutes passed. A time below 1 counts as unknown; userStatus passes 0
// when was_online is missing.
QString TDParse::_lastOnlineText(qint64 wasOnline, const QDateTime &now)
{
    if (wasOnline < 1)
        return telegramText(u"tdMessageLastSeenUnknown"_s);
    const QDateTime seen = QDateTime::fromSecsSinceEpoch(wasOnline).toLocalTime();
    const QDateTime localNow = now.toLocalTime();
    const QDate day = seen.date();
    const AppStrings::Args time
        = {{u"value1"_s, twoDigits(seen.time().hour())}, {u"value2"_s, twoDigits(seen.time().minute())}};
    if (day == localNow.date())
        return telegramText(u"tdMessageLastSeenTodayTime"_s, time);
    // The calendar day before today, also across clock changes.
    if (day == localNow.date().addDays(-1))
        return telegramText(u"tdMessageLastSeenYesterdayTime"_s, time);
    // Must come after the yesterday test: on 1 January, 31 December reads as yesterday and not as
    // a date with a year.
    if (day.year() == localNow.date().year()) {
        return telegramText(u"tdMessageLastSeenMonthDay"_s,
                            {{u"value1"_s, QString::number(day.month())}, {u"value2"_s, QString::number(day.day())}});
    }
    return telegramText(u"tdMessageLastSeenYearMonthDay"_s,
                        {{u"value1"_s, QString::number(day.year())},
                         {u"value2"_s, QString::number(day.month())},
                         {u"value3"_s, QString::number(day.day())}});
}

QString TDParse::userStatus(const QJsonObject &user, const QDateTime &now)
{
    const auto status = TdJson::obj(user, "status"_L1);
    const QString type = status ? TdText::type(*status) : QString();
    if (type == u"userStatusOnline")
        return AppStrings::t(u"chatOnline"_s);
    if (type == u"userStatusRecently")
        return AppStrings::t(u"chatRecentlyOnline"_s);
    if (type == u"userStatusOffline")
        return _lastOnlineText(TdJson::integer(*status, "was_online"_L1).value_or(0), now);
    if (type == u"userStatusLastWeek")
        return AppStrings::t(u"chatOnlineWithinWeek"_s);
    if (type == u"userStatusLastMonth")
        return AppStrings::t(u"chatOnlineWithinMonth"_s);
    return QString();
}

bool TDParse::isUserOnline(const QJsonObject &user) { return TdJson::typeOf(user, "status"_L1) == u"userStatusOnline"; }

// Strips everything but digits and puts + in front, so "49 (30) 12" becomes "+493012" before
// formatting. That plain form is returned if PhoneNumbers gives back an empty text; no digits at
// all gives an empty string.
QString TDParse::formatPhone(const std::optional<QString> &phone)
{
    const QString digits = phone.value_or(QString()).remove(nonDigitsRegExp());
    if (digits.isEmpty())
        return QString();
    const QString fallback = u'+' + digits;
    const QString formatted = PhoneNumbers::international(fallback);
    return formatted.isEmpty() ? fallback : formatted;
}

// Builds a fresh record instead of merging: the id falls back to previousUserId, but other fields
// missing from this JSON end up empty, false or at their fallback text.
CurrentUser CurrentUser::fromUser(const QJsonObject &user, qint64 previousUserId)
{
    CurrentUser u;
    u.userId = TdJson::integer(user, "id"_L1).value_or(previousUserId);
    u.name = TDParse::userName(user);
    u.phone = TDParse::formatPhone(TdText::str(user, "phone_number"_L1));
    u.editableUsername = editableUsernameOf(user);
    u.photo = TDParse::smallPhoto(TdJson::obj(user, "profile_photo"_L1));
    u.emojiStatusId = TdUser::emojiStatusIdOf(user);
    u.isPremium = TdJson::boolean(user, "is_premium"_L1).value_or(false);
    return u;
}
