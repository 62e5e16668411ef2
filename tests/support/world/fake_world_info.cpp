// The world's answers around chat information and profiles: the senders a chat may be
// written as, whether a user may be written to, the emoji statuses with their custom-emoji
// stickers and pack, setting the own status, a user's profile photos, and what the signed-in
// start asks besides: the language packs and the auto-download write.
#include "fake_world.h"

#include "td_objects.h"
#include "world_ids.h"

#include <QSet>

namespace {

// Answers requests about users' reachability, emoji statuses and the one custom-emoji pack, mostly
// from a fixed list of ids plus what users and topics currently hold. The status suggestions, the
// pack's summary and its full contents all draw on that same list, so they agree with each other.
// Stickers are built on request by customEmojiSticker and are not stored. Setting a status is the
// one write: it changes the stored user, which later requests then read. handleInfo returns
// nullopt for requests it leaves alone.
QString typeOf(const QJsonObject &o) { return o.value(QLatin1StringView("@type")).toString(); }
QJsonObject error(int code, const QString &message) { return td::obj("error", {{"code", code}, {"message", message}}); }
// These emoji ids are far above 2^53, where a double loses digits, so they must arrive as strings
// to match exactly. Missing or unreadable values become 0.
qint64 int64Of(const QJsonValue &v)
{
    return v.isString() ? v.toString().toLongLong() : static_cast<qint64>(v.toDouble());
}

// The statuses the service suggests: the world's own status emoji first, then a few more.
const QList<qint64> &statusEmojiIds()
{
    // Order matters: the first id is also used as the cover of the installed pack. Adding an id
    // here changes the suggestions, the pack's size and its stickers together.
    static const QList<qint64> ids{5368324170671202286LL, 5370869711888194012LL, 5379748062124056162LL,
                                   5357107601584693888LL, 5359441070201513074LL, 5361541227604878624LL,
                                   5364307826412367254LL, 5366316836101038579LL};
    return ids;
}
using world::kStatusPackId;

} // namespace

// A type listed here may still get nullopt from handleInfo: getInstalledStickerSets for other
// sticker types, and getStickerSet for other set ids.
bool FakeWorld::servesInfo(const QString &type)
{
    static const QSet<QString> types{
        "canSendMessageToUser",    "getThemedEmojiStatuses", "getDefaultEmojiStatuses", "getCustomEmojiStickers",
        "getInstalledStickerSets", "getStickerSet",          "setEmojiStatus",
    };
    return types.contains(type);
}

QJsonObject FakeWorld::customEmojiSticker(qint64 customEmojiId) const
{
    // Every custom emoji of the world looks like the world's sticker.
    QJsonObject file;
    // Finds the picture by the end of its source path, since the file's id is not fixed; the key
    // found there is the id to look up in m_files. If no source matches, file stays an empty
    // object.
    for (auto it = m_fileSources.cbegin(); it != m_fileSources.cend(); ++it) {
        if (it.value().endsWith(QLatin1StringView("/sticker.webp"))) {
            file = m_files.value(it.key());
            break;
        }
    }
    // Only the ids differ between stickers: the sticker's own id equals its custom emoji id. The
    // set is kStatusPackId for every emoji, including those known only from a user's status or a
    // topic icon.
    return complete(td::obj("sticker",
                            {{"id", td::int64(customEmojiId)},
                             {"set_id", td::int64(kStatusPackId)},
                             {"width", 100},
                             {"height", 100},
                             {"emoji", QStringLiteral("⭐")},
                             {"format", td::obj("stickerFormatWebp")},
                             {"full_type",
                              td::obj("stickerFullTypeCustomEmoji",
                                      {{"custom_emoji_id", td::int64(customEmojiId)}, {"needs_repainting", false}})},
                             {"sticker", file}}));
}

// The custom emoji of the world: the status emoji, the users' statuses and the topic icons.
QSet<qint64> FakeWorld::knownCustomEmoji() const
{
    // Built anew at each call, so a custom emoji just set through setEmojiStatus is known to the
    // next request.
    QSet<qint64> ids(statusEmojiIds().cbegin(), statusEmojiIds().cend());
    for (const QJsonObject &user : m_users) {
        const QJsonObject status = user.value(QLatin1StringView("emoji_status")).toObject();
        ids.insert(
            int64Of(status.value(QLatin1StringView("type")).toObject().value(QLatin1StringView("custom_emoji_id"))));
    }
    for (const QJsonArray &topics : m_forumTopics) {
        for (const QJsonValue &topic : topics) {
            const QJsonObject icon = topic[QLatin1StringView("info")][QLatin1StringView("icon")].toObject();
            ids.insert(int64Of(icon.value(QLatin1StringView("custom_emoji_id"))));
        }
    }
    // A user without a custom emoji status, or a topic without an icon, gives 0 through int64Of;
    // without this step, 0 would pass as a known emoji.
    ids.remove(0);
    return ids;
}

std::optional<QJsonObject> FakeWorld::handleInfo(int clientId, const QString &type, const QJsonObject &r)
{
    Q_UNUSED(clientId);
    if (type == u"canSendMessageToUser") {
        const qint64 userId = int64Of(r.value(QLatin1StringView("user_id")));
        if (!m_users.contains(userId))
            return error(400, QStringLiteral("User not found"));
        // A deleted account that is still stored gets its own result, not an error; the error is
        // for ids with no stored user.
        const bool deleted
            = typeOf(m_users.value(userId).value(QLatin1StringView("type")).toObject()) == u"userTypeDeleted";
        return td::obj(deleted ? "canSendMessageToUserResultUserIsDeleted" : "canSendMessageToUserResultOk");
    }
    if (type == u"getThemedEmojiStatuses" || type == u"getDefaultEmojiStatuses") {
        QJsonArray ids;
        // Both requests get the same list, in its stored order.
        for (qint64 id : statusEmojiIds())
            ids.append(td::int64(id));
        return td::obj("emojiStatusCustomEmojis", {{"custom_emoji_ids", ids}});
    }
    // As TDLib: the stickers of the ids it knows, the others left out.
    if (type == u"getCustomEmojiStickers") {
        const QJsonArray ids = r.value(QLatin1StringView("custom_emoji_ids")).toArray();
        if (ids.size() > 200)
            return error(400, QStringLiteral("Too many custom emoji identifiers specified"));
        const QSet<qint64> known = knownCustomEmoji();
        QJsonArray stickers;
        // Stickers follow the order of the request, and an id asked for twice is answered twice.
        // Since unknown ids leave no gap, a caller has to match by id: for an unknown id followed
        // by a known one, the known one comes first in the answer.
        for (const QJsonValue &id : ids) {
            if (known.contains(int64Of(id)))
                stickers.append(customEmojiSticker(int64Of(id)));
        }
        return td::obj("stickers", {{"stickers", stickers}});
    }
    // The installed custom-emoji pack; the other kinds of sticker sets are not served here.
    if (type == u"getInstalledStickerSets") {
        // Returning an empty list here instead would claim the request and hide sets of other
        // types served elsewhere.
        if (typeOf(r.value(QLatin1StringView("sticker_type")).toObject()) != u"stickerTypeCustomEmoji")
            return std::nullopt;
        // The size is taken from the list itself, so it equals the number of stickers
        // getStickerSet returns for this pack.
        const QJsonObject info = td::obj("stickerSetInfo",
                                         {{"id", td::int64(kStatusPackId)},
                                          {"title", QStringLiteral("Status stars")},
                                          {"name", QStringLiteral("StatusStars")},
                                          {"is_installed", true},
                                          {"sticker_type", td::obj("stickerTypeCustomEmoji")},
                                          {"is_allowed_as_chat_emoji_status", true},
                                          {"size", statusEmojiIds().size()},
                                          {"covers", QJsonArray{customEmojiSticker(statusEmojiIds().first())}}});
        return td::obj("stickerSets", {{"total_count", 1}, {"sets", QJsonArray{complete(info)}}});
    }
    if (type == u"getStickerSet") {
        // Other set ids are left unanswered; handleConversation has its own getStickerSet, which
        // gathers a set from the stickers in messages.
        if (int64Of(r.value(QLatin1StringView("set_id"))) != kStatusPackId)
            return std::nullopt;
        QJsonArray stickers;
        for (qint64 id : statusEmojiIds())
            stickers.append(customEmojiSticker(id));
        return complete(td::obj("stickerSet",
                                {{"id", td::int64(kStatusPackId)},
                                 {"title", QStringLiteral("Status stars")},
                                 {"name", QStringLiteral("StatusStars")},
                                 {"is_installed", true},
                                 {"sticker_type", td::obj("stickerTypeCustomEmoji")},
                                 {"is_allowed_as_chat_emoji_status", true},
                                 {"stickers", stickers}}));
    }
    if (type == u"setEmojiStatus") {
        const QJsonValue status = r.value(QLatin1StringView("emoji_status"));
        QJsonObject me = m_users.value(m_me);
        // Checked before anything changes. If the own user is not stored, me is empty and the
        // request ends here too.
        if (!me.value(QLatin1StringView("is_premium")).toBool())
            return error(400, QStringLiteral("PREMIUM_ACCOUNT_REQUIRED"));
        // An object sets the status; null or a missing field clears it, by removing the key
        // altogether.
        if (status.isObject())
            me.insert(QStringLiteral("emoji_status"), complete(status.toObject()));
        else
            me.remove(QStringLiteral("emoji_status"));
        // me is a copy, so it has to be stored back. Storing it before the update goes out means a
        // request made in response already reads the new status.
        m_users.insert(m_me, me);
        postAll(td::obj("updateUser", {{"user", me}}));
        return td::obj("ok");
    }
    return std::nullopt;
}
