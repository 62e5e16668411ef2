// What the open conversation asks beyond the histories: pinning a message, the translation
// of a message (the text with a marker, as a translation the app can show), the types of the
// service's links that the messages carry (public chats, messages and bots' web apps), who
// may be written to and as whom, chat actions, and the settings and custom emoji the app
// asks for at start; a sticker set made of the stickers the messages carry, and a map
// picture for a place.
// pinChatMessage, translateMessageText, translateText, getInternalLinkType,
// canSendMessageToUser, getChatAvailableMessageSenders, sendChatAction, setOption,
// setAutoDownloadSettings, getCustomEmojiStickers, getLocalizationTargetInfo and
// getLanguagePackStrings (no language packs of the service: the app keeps its own strings),
// getStickerSet, getMapThumbnailFile, getUserProfilePhotos (the profile photo a user has).
#include "fake_world.h"

#include "td_objects.h"

#include <QSet>
#include <QUrl>

namespace {

qint64 int64Of(const QJsonValue &v)
{
    if (v.isString())
        return v.toString().toLongLong();
    return static_cast<qint64>(v.toDouble());
}

QJsonObject error(int code, const QString &message) { return td::obj("error", {{"code", code}, {"message", message}}); }

// A translation the world makes up: the language's code before the text.
QJsonObject translated(const QString &text, const QString &language)
{
    return td::formattedText(QStringLiteral("[%1] %2").arg(language, text));
}

// The path's parts of a link of the service's public host or of a tg://resolve link; empty
// for any other link.
QStringList linkParts(const QString &link)
{
    const QUrl url = QUrl::fromUserInput(link);
    const QString host = url.host().toLower();
    if (url.scheme() == u"tg") {
        if (host != u"resolve")
            return {};
        const QString query = url.query();
        for (const QString &item : query.split(u'&')) {
            if (item.startsWith(u"domain="))
                return {item.mid(7)};
        }
        return {};
    }
    if (host != u"t.me" && host != u"telegram.me")
        return {};
    QStringList parts;
    for (const QString &part : url.path().split(u'/', Qt::SkipEmptyParts))
        parts << part;
    return parts;
}

} // namespace

bool FakeWorld::servesConversation(const QString &type)
{
    static const QSet<QString> types{"pinChatMessage",
                                     "translateMessageText",
                                     "translateText",
                                     "getInternalLinkType",
                                     "canSendMessageToUser",
                                     "getChatAvailableMessageSenders",
                                     "sendChatAction",
                                     "setOption",
                                     "setAutoDownloadSettings",
                                     "getCustomEmojiStickers",
                                     "getLocalizationTargetInfo",
                                     "getLanguagePackStrings",
                                     "getStickerSet",
                                     "getMapThumbnailFile",
                                     "getUserProfilePhotos"};
    return types.contains(type);
}

std::optional<QJsonObject> FakeWorld::handleConversation(int, const QString &type, const QJsonObject &r)
{
    const qint64 chatId = int64Of(r.value(QLatin1StringView("chat_id")));
    if (type == u"pinChatMessage")
        return setMessagePinned(r, true);
    const QString language = r.value(QLatin1StringView("to_language_code")).toString();
    if (type == u"translateText")
        return translated(r.value(QLatin1StringView("text"))[QLatin1StringView("text")].toString(), language);
    if (type == u"translateMessageText") {
        const auto history = m_messages.constFind(chatId);
        if (history == m_messages.cend())
            return error(400, QStringLiteral("Chat not found"));
        const auto it = history->find(int64Of(r.value(QLatin1StringView("message_id"))));
        if (it == history->end())
            return error(400, QStringLiteral("Message not found"));
        const QJsonObject content = it->second.value(QLatin1StringView("content")).toObject();
        const QJsonObject text = content.value(QLatin1StringView("text")).toObject();
        const QJsonObject caption = content.value(QLatin1StringView("caption")).toObject();
        const QString source = (text.isEmpty() ? caption : text).value(QLatin1StringView("text")).toString();
        if (source.isEmpty())
            return error(400, QStringLiteral("Message has no text"));
        return translated(source, language);
    }
    if (type == u"getInternalLinkType") {
        const QString link = r.value(QLatin1StringView("link")).toString();
        const QStringList parts = linkParts(link);
        if (parts.isEmpty())
            return error(404, QStringLiteral("Not Found"));
        const QString name = parts.first();
        if (parts.size() == 1)
            return td::obj("internalLinkTypePublicChat",
                           {{"chat_username", name}, {"draft_text", QString()}, {"open_profile", false}});
        bool numeric = false;
        parts.at(1).toLongLong(&numeric);
        if (numeric)
            return td::obj("internalLinkTypeMessage", {{"url", link}});
        return td::obj("internalLinkTypeWebApp",
                       {{"bot_username", name},
                        {"web_app_short_name", parts.at(1)},
                        {"start_parameter", QString()},
                        {"mode", td::obj("webAppOpenModeFullSize")}});
    }
    if (type == u"canSendMessageToUser") {
        if (!m_users.contains(int64Of(r.value(QLatin1StringView("user_id")))))
            return error(400, QStringLiteral("User not found"));
        return td::obj("canSendMessageToUserResultOk");
    }
    if (type == u"getChatAvailableMessageSenders") {
        if (!m_chats.contains(chatId))
            return error(400, QStringLiteral("Chat not found"));
        // Only the user: no channel to write as.
        const QJsonObject me
            = td::obj("chatMessageSender", {{"sender", td::senderUser(m_me)}, {"needs_premium", false}});
        return td::obj("chatMessageSenders", {{"senders", QJsonArray{me}}});
    }
    if (type == u"sendChatAction")
        return m_chats.contains(chatId) ? td::obj("ok") : error(400, QStringLiteral("Chat not found"));
    if (type == u"setOption" || type == u"setAutoDownloadSettings")
        return td::obj("ok");
    if (type == u"getLocalizationTargetInfo")
        return td::obj("localizationTargetInfo", {{"language_packs", QJsonArray()}});
    if (type == u"getLanguagePackStrings")
        return td::obj("languagePackStrings", {{"strings", QJsonArray()}});
    if (type == u"getCustomEmojiStickers")
        return td::obj("stickers", {{"stickers", QJsonArray()}});
    if (type == u"getStickerSet") {
        // The set holds the stickers of that set the messages carry, each once.
        const qint64 setId = int64Of(r.value(QLatin1StringView("set_id")));
        QJsonArray stickers;
        QJsonArray emojis;
        QSet<qint64> seen;
        for (const auto &history : m_messages) {
            for (const auto &entry : history) {
                const QJsonObject sticker
                    = entry.second[QLatin1StringView("content")][QLatin1StringView("sticker")].toObject();
                const qint64 id = int64Of(sticker.value(QLatin1StringView("id")));
                if (int64Of(sticker.value(QLatin1StringView("set_id"))) != setId || seen.contains(id))
                    continue;
                seen.insert(id);
                stickers.append(sticker);
                emojis.append(td::obj("emojis", {{"emojis", QJsonArray{sticker.value(QLatin1StringView("emoji"))}}}));
            }
        }
        if (stickers.isEmpty())
            return error(400, QStringLiteral("STICKERSET_INVALID"));
        return td::obj("stickerSet",
                       {{"id", td::int64(setId)},
                        {"title", QStringLiteral("Everyday Faces")},
                        {"name", QStringLiteral("everyday_faces")},
                        {"is_installed", false},
                        {"is_archived", false},
                        {"is_official", false},
                        {"sticker_type", td::obj("stickerTypeRegular")},
                        {"stickers", stickers},
                        {"emojis", emojis}});
    }
    if (type == u"getUserProfilePhotos") {
        const qint64 userId = int64Of(r.value(QLatin1StringView("user_id")));
        if (!m_users.contains(userId))
            return error(400, QStringLiteral("User not found"));
        const QJsonObject photo = m_users.value(userId).value(QLatin1StringView("profile_photo")).toObject();
        QJsonArray photos;
        if (!photo.isEmpty() && r.value(QLatin1StringView("offset")).toInt() == 0) {
            const QJsonObject size = td::obj("photoSize",
                                             {{"type", QStringLiteral("c")},
                                              {"photo", photo.value(QLatin1StringView("big"))},
                                              {"width", 640},
                                              {"height", 640},
                                              {"progressive_sizes", QJsonArray()}});
            photos.append(td::obj(
                "chatPhoto",
                {{"id", photo.value(QLatin1StringView("id"))}, {"added_date", 0}, {"sizes", QJsonArray{size}}}));
        }
        return td::obj("chatPhotos", {{"total_count", photo.isEmpty() ? 0 : 1}, {"photos", photos}});
    }
    if (type == u"getMapThumbnailFile") {
        // Every place looks the same: the world's one picture, already on the disk.
        const QString path = QStringLiteral(VESK_WORLD_MEDIA_DIR "/photo.jpg");
        const QJsonObject file = sentFile(td::obj("inputFileLocal", {{"path", path}}));
        m_fileSources.insert(file.value(QLatin1StringView("id")).toInt(), path);
        return file;
    }
    return std::nullopt;
}
