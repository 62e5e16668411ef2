#pragma once

#include <QJsonObject>
#include <QtGlobal>

// Builders of the TDLib requests that the entity stores and the screens over them send.
// Each names its function and fields as TDLib's schema does.
namespace TdRequests {

QJsonObject getMe();
QJsonObject getUser(qint64 userId);
QJsonObject getChat(qint64 chatId);
QJsonObject getBasicGroup(qint64 basicGroupId);
QJsonObject getSupergroup(qint64 supergroupId);
QJsonObject getFile(qint64 fileId);
// The private chat with a user; force: made even when TDLib does not know the user yet.
QJsonObject createPrivateChat(qint64 userId, bool force = false);
// Sticker sets; set ids go out as TDLib's int64 text.
QJsonObject getStickerSet(qint64 setId);
// stickerType: a TDLib StickerType object.
QJsonObject getInstalledStickerSets(const QJsonObject &stickerType);
// Installs or removes the set, never archives it.
QJsonObject changeStickerSet(qint64 setId, bool installed);

} // namespace TdRequests
