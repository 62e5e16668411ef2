/*
 * Builds the JSON objects for a few TDLib calls; it keeps no state and sends nothing itself.
 * Requests that carry a single numeric id share byId(), while those with more fields or an id in
 * text form are written out in place.
 */
#include "td_requests.h"

using namespace Qt::StringLiterals;

namespace TdRequests {

namespace {

// For ids that TDLib's schema types as int53 or smaller, which a JSON number holds exactly.
QJsonObject byId(QString type, const QString &field, qint64 id)
{
    return QJsonObject{{u"@type"_s, std::move(type)}, {field, id}};
}

} // namespace

QJsonObject getMe() { return QJsonObject{{u"@type"_s, u"getMe"_s}}; }
QJsonObject getUser(qint64 userId) { return byId(u"getUser"_s, u"user_id"_s, userId); }
QJsonObject getChat(qint64 chatId) { return byId(u"getChat"_s, u"chat_id"_s, chatId); }
QJsonObject getBasicGroup(qint64 basicGroupId) { return byId(u"getBasicGroup"_s, u"basic_group_id"_s, basicGroupId); }
QJsonObject getSupergroup(qint64 supergroupId) { return byId(u"getSupergroup"_s, u"supergroup_id"_s, supergroupId); }
QJsonObject getFile(qint64 fileId) { return byId(u"getFile"_s, u"file_id"_s, fileId); }

QJsonObject createPrivateChat(qint64 userId, bool force)
{
    return QJsonObject{{u"@type"_s, u"createPrivateChat"_s}, {u"user_id"_s, userId}, {u"force"_s, force}};
}

QJsonObject getStickerSet(qint64 setId)
{
    // An int64 goes out as text because a JSON number read as a double is exact only up to 2^53,
    // and a set id can be larger.
    return QJsonObject{{u"@type"_s, u"getStickerSet"_s}, {u"set_id"_s, QString::number(setId)}};
}

QJsonObject getInstalledStickerSets(const QJsonObject &stickerType)
{
    return QJsonObject{{u"@type"_s, u"getInstalledStickerSets"_s}, {u"sticker_type"_s, stickerType}};
}

QJsonObject changeStickerSet(qint64 setId, bool installed)
{
    return QJsonObject{{u"@type"_s, u"changeStickerSet"_s},
                       {u"set_id"_s, QString::number(setId)},
                       {u"is_installed"_s, installed},
                       {u"is_archived"_s, false}};
}

} // namespace TdRequests
