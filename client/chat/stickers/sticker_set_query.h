#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <functional>

// Sends a TDLib request and gives its answer; throws the TDLib error.
using StickerSetQuery = std::function<QCoro::Task<QJsonObject>(QJsonObject request)>;

namespace StickerSetRequests {

// The active client's query, unless another was installed.
StickerSetQuery sharedQuery();
// Installs the query the screens made by QML use; an empty one goes back to the client.
void setSharedQuery(StickerSetQuery query);
// A 64-bit set id from QML's text; 0 for anything that is not a decimal integer.
qint64 parseSetId(const QString &text);
// "getStickerSet" for the id, sent as TDLib's int64 text.
QJsonObject getSet(qint64 setId);
// "changeStickerSet": install or remove, never archive.
QJsonObject changeSet(qint64 setId, bool installed);

} // namespace StickerSetRequests
