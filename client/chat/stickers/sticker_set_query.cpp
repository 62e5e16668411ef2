#include "sticker_set_query.h"

#include "tdlib/td_client.h"

namespace StickerSetRequests {

namespace {

StickerSetQuery &installed()
{
    static StickerSetQuery query;
    return query;
}

} // namespace

StickerSetQuery sharedQuery()
{
    if (installed())
        return installed();
    return [](QJsonObject request) { return TdClient::shared().query(std::move(request)); };
}

void setSharedQuery(StickerSetQuery query) { installed() = std::move(query); }

qint64 parseSetId(const QString &text)
{
    bool ok = false;
    const qint64 id = text.trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

QJsonObject getSet(qint64 setId) { return {{"@type", "getStickerSet"}, {"set_id", QString::number(setId)}}; }

QJsonObject changeSet(qint64 setId, bool installed)
{
    return {{"@type", "changeStickerSet"},
            {"set_id", QString::number(setId)},
            {"is_installed", installed},
            {"is_archived", false}};
}

} // namespace StickerSetRequests
