// The world's answers to the links of the shell's screens: a shared folder's invite
// (world::kFolderInviteLink) through getInternalLinkType, checkChatFolderInviteLink and
// addChatFolderByInviteLink, which adds the folder. The options, language packs and
// auto-download settings are the account's (fake_world_account.cpp).
#include "fake_world.h"

#include "td_objects.h"
#include "world_ids.h"

#include <QUrl>

namespace {

QJsonObject error(int code, const QString &message) { return td::obj("error", {{"code", code}, {"message", message}}); }
QString str(const QJsonObject &o, const char *key) { return o.value(QLatin1StringView(key)).toString(); }
qint64 int64Of(const QJsonValue &v)
{
    return v.isString() ? v.toString().toLongLong() : static_cast<qint64>(v.toDouble());
}

// The invite's slug from a link of the shared folder, or empty.
QString folderInviteSlug(const QString &link)
{
    const QUrl url(link.trimmed());
    const QStringList parts = url.path().split(u'/', Qt::SkipEmptyParts);
    if (url.scheme() == QLatin1StringView("tg") && url.host() == QLatin1StringView("addlist"))
        return url.query().section(u'=', 1);
    if (parts.size() == 2 && parts.first() == QLatin1StringView("addlist"))
        return parts.last();
    return {};
}

// Taken from the last path segment of the shared link, so the constant must be in the web form
// with the slug at its end.
const QString kFolderSlug = QUrl(QString::fromLatin1(world::kFolderInviteLink)).path().section(u'/', -1);

} // namespace

// getInternalLinkType is also in the set of servesSettings(), so a true result here does not mean
// that handleSession() will answer: it returns nullopt for links that are not folder invites.
bool FakeWorld::servesSession(const QString &type)
{
    static const QSet<QString> types{"getInternalLinkType", "checkChatFolderInviteLink", "addChatFolderByInviteLink"};
    return types.contains(type);
}

// The check request reads the folder's data and changes nothing, while the add request stores the
// folder, posts the new folder list and then returns ok. Both share the slug check and the folder
// name.
std::optional<QJsonObject> FakeWorld::handleSession(const QString &type, const QJsonObject &r)
{
    if (type == QLatin1StringView("getInternalLinkType")) {
        // Only the shared folder's links; the rest the world does not know.
        if (folderInviteSlug(str(r, "link")).isEmpty())
            return std::nullopt;
        return td::obj("internalLinkTypeChatFolderInvite", {{"invite_link", str(r, "link")}});
    }
    if (type == QLatin1StringView("checkChatFolderInviteLink")
        || type == QLatin1StringView("addChatFolderByInviteLink")) {
        // The slugs are compared rather than the links, so both link forms of the same invite are
        // accepted. A link that is no folder invite at all ends in the same error.
        if (folderInviteSlug(str(r, "invite_link")) != kFolderSlug)
            return error(400, QStringLiteral("INVITE_SLUG_INVALID"));
        const QJsonObject name
            = td::obj("chatFolderName",
                      {{"text", td::formattedText(QStringLiteral("Trail crew"))}, {"animate_custom_emoji", false}});
        // The user is in both of its chats already.
        const QJsonArray added{world::kHikersChat, world::kRustChat};
        const QJsonArray missing;
        if (type == QLatin1StringView("checkChatFolderInviteLink")) {
            // The folder does not exist yet at this point, so the preview carries id 0; a real id
            // is given out only when the folder is added.
            const QJsonObject info = td::obj("chatFolderInfo",
                                             {{"id", 0},
                                              {"name", name},
                                              {"icon", td::obj("chatFolderIcon", {{"name", "Custom"}})},
                                              {"is_shareable", true}});
            return td::obj(
                "chatFolderInviteLinkInfo",
                {{"chat_folder_info", complete(info)}, {"missing_chat_ids", missing}, {"added_chat_ids", added}});
        }
        // The keys are sorted, so the last one is the highest and the next number is free: folders
        // 1 and 3 give 4. The empty case is separate because lastKey() needs an entry to read.
        const int id = m_folders.isEmpty() ? 1 : m_folders.lastKey() + 1;
        QJsonArray included = added;
        for (const QJsonValue &chat : r.value(QLatin1StringView("chat_ids")).toArray())
            included.append(chat);
        // The folder is kept twice, in full in m_folders and in short form in m_folderInfos. Both
        // entries must carry the same id, name and icon, or the folder list and the folder's
        // details would disagree.
        m_folders.insert(id,
                         complete(td::obj("chatFolder",
                                          {{"name", name},
                                           {"icon", td::obj("chatFolderIcon", {{"name", "Custom"}})},
                                           {"is_shareable", true},
                                           {"included_chat_ids", included}})));
        m_folderInfos << complete(td::obj("chatFolderInfo",
                                          {{"id", id},
                                           {"name", name},
                                           {"icon", td::obj("chatFolderIcon", {{"name", "Custom"}})},
                                           {"is_shareable", true}}));
        // The update replaces the client's whole list, so it is built from all the stored infos
        // and not just from the new one.
        QJsonArray infos;
        for (const QJsonObject &info : std::as_const(m_folderInfos))
            infos.append(info);
        postAll(td::obj("updateChatFolders",
                        {{"chat_folders", infos}, {"main_chat_list_position", 0}, {"are_tags_enabled", false}}));
        return td::obj("ok");
    }
    return std::nullopt;
}
