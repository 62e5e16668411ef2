/*
 * Turns TDLib JSON and already parsed chat data into the labels and small records that an open
 * chat shows. The only data kept between calls is constant tables, so a result follows from the
 * arguments and the texts that AppStrings and TelegramTextSource return. Where a value can sit
 * under several field names, the parsers try them in a fixed order and stop at the first that
 * yields an integer. Missing data leads to an empty, zero or default result rather than an error.
 */
#include "chat_texts.h"

#include "l10n/app_strings.h"
#include "l10n/telegram_text.h"
#include "tdlib/json_helpers.h"

#include <array>
#include <span>

using namespace Qt::StringLiterals;

namespace ChatTexts {

QString statusLabel(const QString &type)
{
    if (type == u"userStatusOnline")
        return AppStrings::t(u"chatOnline"_s);
    if (type == u"userStatusRecently")
        return AppStrings::t(u"chatRecentlyOnline"_s);
    if (type == u"userStatusLastWeek")
        return AppStrings::t(u"chatOnlineWithinWeek"_s);
    if (type == u"userStatusLastMonth")
        return AppStrings::t(u"chatOnlineWithinMonth"_s);
    // Any other type ends here, an empty one included, so an unknown status reads as offline.
    return AppStrings::t(u"chatOffline"_s);
}

QString chatActionLabel(const QString &type)
{
    // Maps TDLib types to text keys. The two are not interchangeable:
    // chatActionRecordingVoiceNote, for one, becomes chatActionRecordingVoice. Only keys are
    // stored, so the text itself is looked up on each call.
    static const QHash<QString, QString> keys{
        {u"chatActionRecordingVideo"_s, u"chatActionRecordingVideo"_s},
        {u"chatActionUploadingVideo"_s, u"chatActionUploadingVideo"_s},
        {u"chatActionRecordingVoiceNote"_s, u"chatActionRecordingVoice"_s},
        {u"chatActionUploadingVoiceNote"_s, u"chatActionUploadingVoice"_s},
        {u"chatActionUploadingPhoto"_s, u"chatActionUploadingPhoto"_s},
        {u"chatActionUploadingDocument"_s, u"chatActionUploadingFile"_s},
        {u"chatActionChoosingSticker"_s, u"chatActionChoosingSticker"_s},
        {u"chatActionChoosingLocation"_s, u"chatActionChoosingLocation"_s},
        {u"chatActionChoosingContact"_s, u"chatActionChoosingContact"_s},
        {u"chatActionStartPlayingGame"_s, u"chatActionPlayingGame"_s},
        {u"chatActionRecordingVideoNote"_s, u"chatActionRecordingVideoNote"_s},
        {u"chatActionUploadingVideoNote"_s, u"chatActionUploadingVideoNote"_s},
        {u"chatActionWatchingAnimations"_s, u"chatActionWatchingAnimations"_s},
    };
    // chatActionTyping has no entry in the table; it gets its label from this default, as does any
    // unknown type.
    return AppStrings::t(keys.value(type, u"chatTyping"_s));
}

QString chatActionSubtitle(const QMap<qint64, ChatActionInfo> &actions, bool isGroupOrChannel)
{
    if (actions.isEmpty())
        return {};
    const AppStrings::Args count{{u"value1"_s, QString::number(actions.size())}};
    if (actions.size() > 1) {
        // With several senders the names are dropped and only the count is shown. Two senders
        // typing and one recording give chatPeopleDoingAction with value1 = 3, because a single
        // other action rules out the typing text.
        const bool allTyping = std::all_of(actions.cbegin(), actions.cend(),
                                           [](const ChatActionInfo &a) { return a.actionType == u"chatActionTyping"; });
        return AppStrings::t(allTyping ? u"chatPeopleTyping"_s : u"chatPeopleDoingAction"_s, count);
    }
    const ChatActionInfo &only = actions.first();
    const QString label = chatActionLabel(only.actionType);
    const QString name = only.senderName.trimmed();
    // A private chat needs no name, and in a group the sender's name may still be unknown; the
    // bare label stands in until it is.
    if (!isGroupOrChannel || name.isEmpty())
        return label;
    // Typing has a text of its own that takes just the name; the other actions insert their label
    // as value2.
    if (only.actionType == u"chatActionTyping")
        return AppStrings::t(u"chatUserTyping"_s, {{u"value1"_s, name}});
    return AppStrings::t(u"chatUserDoingAction"_s, {{u"value1"_s, name}, {u"value2"_s, label}});
}

QString headerTitle(const QString &title, bool isGroupOrChannel, int memberCount)
{
    // A count of 0 means not known, so the title stays bare. "Team" with 42 members becomes "Team
    // (42)".
    if (isGroupOrChannel && memberCount > 0)
        return title + QStringLiteral(" (") + QString::number(memberCount) + u')';
    return title;
}

QString subtitle(bool noPresence, bool peerOnline, const QString &peerStatusText, const QString &action)
{
    // Precedence: noPresence hides even an online peer, and online wins over the status text.
    const QString base = noPresence ? QString() : peerOnline ? AppStrings::t(u"chatOnline"_s) : peerStatusText;
    // The separator is added only when both parts exist; with neither, the result is the empty
    // action.
    if (base.isEmpty())
        return action;
    if (action.isEmpty())
        return base;
    return base + u" · "_s + action;
}

QList<ForumTopicOption> forumTopics(const QJsonObject &answer)
{
    QList<ForumTopicOption> out;
    for (const QJsonObject &topic : TdJson::objects(answer, "topics"_L1).value_or(QList<QJsonObject>())) {
        // A topic may keep its fields in "info" or directly on itself. Falling back to the topic
        // lets the lookups below serve both shapes.
        const QJsonObject info = TdJson::obj(topic, "info"_L1).value_or(topic);
        // Returns the first pair that holds an integer. A 0 counts as found and ends the search;
        // only a missing or unusable value moves on to the next pair.
        auto first = [&](std::initializer_list<std::pair<const QJsonObject *, QLatin1StringView>> keys) {
            for (const auto &[object, key] : keys) {
                if (const auto v = TdJson::integer(*object, key))
                    return v;
            }
            return std::optional<qint64>();
        };
        // Both places are searched for the forum topic id before either is searched for a message
        // thread id.
        const auto id = first({{&info, "forum_topic_id"_L1},
                               {&topic, "forum_topic_id"_L1},
                               {&info, "message_thread_id"_L1},
                               {&topic, "message_thread_id"_L1}});
        if (!id || *id == 0)
            continue;
        ForumTopicOption option;
        option.topicId = *id;
        // The type test comes first so that a name in "info" that is not a string gives way to the
        // topic's own name; without either, the default title is used.
        const std::optional<QString> name = info.value("name"_L1).isString() ? TdJson::str(info, "name"_L1)
            : topic.value("name"_L1).isString()                              ? TdJson::str(topic, "name"_L1)
                                                                             : std::nullopt;
        option.name = name.value_or(AppStrings::t(u"topicChatTopicTitle"_s));
        // An empty object is enough when there is no icon: lookups in it find nothing and go on to
        // the flat icon fields.
        const QJsonObject icon
            = TdJson::obj(info, "icon"_L1).value_or(TdJson::obj(topic, "icon"_L1).value_or(QJsonObject()));
        option.iconCustomEmojiId = first({{&icon, "custom_emoji_id"_L1},
                                          {&info, "icon_custom_emoji_id"_L1},
                                          {&topic, "icon_custom_emoji_id"_L1}})
                                       .value_or(0);
        option.iconColor
            = first({{&icon, "color"_L1}, {&info, "icon_color"_L1}, {&topic, "icon_color"_L1}}).value_or(0);
        out.append(option);
    }
    return out;
}

std::optional<BotMenuInfo> botMenu(const std::optional<QJsonObject> &button)
{
    if (!button)
        return std::nullopt;
    const QString type = button->value("@type"_L1).toString();
    if (type == u"botMenuButton") {
        const QJsonValue text = button->value("text"_L1);
        // A missing text gets the default menu label, while a missing url becomes an empty string.
        return BotMenuInfo{type, text.isString() ? text.toString() : AppStrings::t(u"chatMenu"_s),
                           button->value("url"_L1).toString()};
    }
    // These two carry no text or url of their own; the type is kept so that the caller can tell
    // them apart.
    if (type == u"botMenuButtonCommands" || type == u"botMenuButtonDefault")
        return BotMenuInfo{type, {}, {}};
    return std::nullopt;
}

QList<BotCommandOption> botCommands(const QJsonObject &botInfo)
{
    QList<BotCommandOption> out;
    for (const QJsonObject &c : TdJson::objects(botInfo, "commands"_L1).value_or(QList<QJsonObject>())) {
        const QString command = c.value("command"_L1).toString();
        // Trimming serves the test only; a command that passes is stored as it was received.
        if (command.trimmed().isEmpty())
            continue;
        out.append({command, c.value("description"_L1).toString()});
    }
    return out;
}

namespace {
// Lowercases and turns the typographic apostrophe U+2019 into a plain one, so that "Can’t" matches
// the phrase "can't". Phrases compared with the result must therefore be lowercase and use the
// plain apostrophe.
QString normalized(const QString &text)
{
    QString t = text.toLower();
    t.replace(QChar(0x2019), u'\'');
    return t;
}
} // namespace

bool isRestrictionNotice(const QString &text)
{
    const QString t = normalized(text);
    // One phrase from each group is required. "This channel can’t be displayed" alone does not
    // match; followed by "because it violated Telegram's Terms of Service" it does.
    return (t.contains(u"can't be displayed"_s) || t.contains(u"cannot be displayed"_s))
        && (t.contains(u"terms of service"_s) || t.contains(u"violated telegram"_s));
}

bool isRestrictionError(const QString &errorText)
{
    const QString t = normalized(errorText);
    // The notice test gets the raw text because it normalizes for itself. Neither code contains
    // the other, so both must be tested.
    return isRestrictionNotice(errorText) || t.contains(u"chat_restricted"_s) || t.contains(u"channel_restricted"_s);
}

// The order of the tests decides the preview: a document, voice or location label wins over the
// message's text, while an image gives way to it.
QString replyPreview(const ChatMessage &m)
{
    auto tg = [](const char *key) { return TelegramTextSource::shared().text(QString::fromLatin1(key)); };
    if (m.document)
        return AppStrings::t(u"composerFilePreview"_s, {{u"value1"_s, m.document->fileName}});
    if (m.voice)
        return tg("composerVoicePreview");
    if (m.location)
        return tg("composerLocationPreview");
    if (m.isDice())
        return m.diceEmoji.value_or(m.text);
    if (m.isAnimatedEmoji)
        return m.text;
    if (m.animatedSticker)
        return tg("composerAnimatedEmojiPreview");
    // Plain messages end here as well as captioned images; the image label below is left for an
    // image without text.
    if (!m.image || !m.text.isEmpty())
        return m.text;
    return tg("composerImagePreview");
}

QString joinedText(const QStringList &names, int unnamed)
{
    // With nobody unnamed, value2 is empty and the notice holds only the names. Two names and
    // unnamed = 3 give both names joined by the separator, plus the others text with 3.
    const QString others
        = unnamed > 0 ? AppStrings::t(u"chatAndOthersCount"_s, {{u"value1"_s, QString::number(unnamed)}}) : QString();
    return AppStrings::t(u"chatUsersJoinedGroup"_s,
                         {{u"value1"_s, names.join(AppStrings::t(u"listSeparator"_s))}, {u"value2"_s, others}});
}

namespace {

// Keeps "no such field" (nullopt) apart from "free" (0), which lets callers stop at an explicit 0.
// Negative counts are raised to 0.
std::optional<qint64> firstStars(const QJsonObject &o, std::span<const QLatin1StringView> keys)
{
    for (QLatin1StringView key : keys) {
        if (const auto v = TdJson::integer(o, key))
            return std::max<qint64>(0, *v);
    }
    return std::nullopt;
}

} // namespace

qint64 paidMessageStars(const QJsonObject &o)
{
    // The first field present wins, even when it is 0.
    static constexpr std::array<QLatin1StringView, 4> own
        = {"outgoing_paid_message_star_count"_L1, "paid_message_star_count"_L1, "send_paid_message_star_count"_L1,
           "paid_messages_star_count"_L1};
    // Nested objects are searched for the first three names only, so the order of the array
    // matters: the fourth name counts on the object itself alone.
    const std::span<const QLatin1StringView> nested(own.data(), 3);
    if (const auto v = firstStars(o, own))
        return *v;
    // Reached only when the object has none of the names itself. {"paid_message_settings":
    // {"outgoing_paid_message_star_count": 5}} gives 5, but a paid_message_star_count of 0 beside
    // those settings has already given 0.
    for (QLatin1StringView inner : {"direct_messages_chat_topic"_L1, "paid_message_settings"_L1}) {
        if (const auto v = firstStars(TdJson::obj(o, inner).value_or(QJsonObject()), nested))
            return *v;
    }
    return 0;
}

qint64 paidMessageStarsUpdate(const QJsonObject &update)
{
    // The general name star_count comes last, so a more specific field in the same update wins.
    static constexpr std::array<QLatin1StringView, 3> keys
        = {"paid_message_star_count"_L1, "outgoing_paid_message_star_count"_L1, "star_count"_L1};
    return firstStars(update, keys).value_or(0);
}

qint64 autoDeleteSeconds(const QJsonObject &o, QLatin1StringView fallbackKey)
{
    // The time comes either as a plain number or as an object with "time". An object without a
    // usable time means 0 and does not lead to the fallback key, which is read only when the field
    // is neither.
    const QJsonValue v = o.value("message_auto_delete_time"_L1);
    if (const auto n = TdJson::toInteger(v); n && !v.isObject())
        return *n;
    if (v.isObject())
        return TdJson::integer(v.toObject(), "time"_L1).value_or(0);
    return TdJson::integer(o, fallbackKey).value_or(0);
}

} // namespace ChatTexts
