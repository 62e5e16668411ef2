/*
 * Parses TDLib's sticker JSON into plain records and caches them in two places: whole sets by id
 * and installed lists by kind. Reads go through a cache's get, which takes a request, the query
 * function and a callback that ingests the answer, while pushed updates enter through the public
 * ingest methods. Both caches carry an isInstalled flag, so a new installed list is also applied
 * to the full sets already held. Listeners learn of changes through setChanged and
 * installedSetsChanged.
 */
#include "sticker_set_store.h"

#include "json_helpers.h"
#include "td_json_safe.h"
#include "td_parse.h"
#include "td_requests.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// The key of an installed list in its cache.
qint64 keyOf(TdStickerKind kind) { return qint64(kind); }

// Stickers, sets and set infos all keep this file under thumbnail.file, so one lookup serves the
// three. A file id of zero or less counts as no thumbnail, so a caller that gets a value can use
// its id unchecked.
std::optional<TdFileRef> fileOf(const QJsonObject &thumbnailOwner)
{
    const std::optional<QJsonObject> thumbnail = TdJson::obj(thumbnailOwner, "thumbnail"_L1);
    if (!thumbnail)
        return std::nullopt;
    std::optional<TdFileRef> file = TDParse::fileRef(TdJson::obj(*thumbnail, "file"_L1));
    if (!file || file->id <= 0)
        return std::nullopt;
    return file;
}

} // namespace

std::optional<TdSticker> TdSticker::from(const QJsonObject &sticker)
{
    const std::optional<QJsonObject> file = TdJson::obj(sticker, "sticker"_L1);
    const std::optional<qint64> fileId = file ? TdJson::integer(*file, "id"_L1) : std::nullopt;
    // A sticker without a positive file id is dropped, so listFrom can return fewer items than
    // TDLib sent.
    if (!fileId || *fileId <= 0)
        return std::nullopt;
    TdSticker item;
    item.fileId = *fileId;
    if (const auto remote = TdJson::obj(*file, "remote"_L1)) {
        const QString remoteId = TdText::strOr(*remote, "id"_L1);
        // The optional stays unset for an empty remote id, so a remoteId that is present has text
        // in it.
        if (!remoteId.isEmpty())
            item.remoteId = remoteId;
    }
    item.width = TdJson::integer(sticker, "width"_L1).value_or(512);
    item.height = TdJson::integer(sticker, "height"_L1).value_or(512);
    item.emoji = TdText::strOr(sticker, "emoji"_L1);
    // Any other format, or none, leaves both flags false, and previewFileId() then treats the
    // sticker as a still image.
    const QString format = TdJson::typeOf(sticker, "format"_L1);
    item.isTgs = format == u"stickerFormatTgs";
    item.isWebm = format == u"stickerFormatWebm";
    item.thumbnail = fileOf(sticker);
    if (const auto fullType = TdJson::obj(sticker, "full_type"_L1)) {
        // Only a custom emoji's type has these.
        item.customEmojiId = TdJson::integer(*fullType, "custom_emoji_id"_L1).value_or(0);
        item.needsRepainting = TdJson::boolean(*fullType, "needs_repainting"_L1).value_or(false);
    }
    return item;
}

QList<TdSticker> TdSticker::listFrom(const std::optional<QList<QJsonObject>> &stickers)
{
    QList<TdSticker> items;
    for (const QJsonObject &sticker : stickers.value_or(QList<QJsonObject>{})) {
        if (std::optional<TdSticker> item = from(sticker))
            items.append(std::move(*item));
    }
    return items;
}

qint64 TdSticker::previewFileId() const
{
    // With thumbnail 9 the result is 9 for every format. Without one, a still sticker with file 7
    // gives 7, and a TGS or WebM sticker gives 0. Zero is free to mean "no still image" because
    // from() refuses file ids below 1.
    if (thumbnail)
        return thumbnail->id;
    return isTgs || isWebm ? 0 : fileId;
}

std::optional<TdStickerSetInfo> TdStickerSetInfo::from(const QJsonObject &setInfo)
{
    const std::optional<qint64> id = TdJson::integer(setInfo, "id"_L1);
    const std::optional<QString> title = TdText::name(setInfo, "title"_L1);
    if (!id || !title)
        return std::nullopt;
    TdStickerSetInfo info;
    info.id = *id;
    info.title = *title;
    info.kind = StickerSetStore::kindOf(TdJson::obj(setInfo, "sticker_type"_L1).value_or(QJsonObject{}));
    info.isInstalled = TdJson::boolean(setInfo, "is_installed"_L1).value_or(false);
    info.covers = TdSticker::listFrom(TdJson::objects(setInfo, "covers"_L1));
    info.thumbnail = fileOf(setInfo);
    // The format is read even when fileOf() rejected the file, so test info.thumbnail before
    // relying on these flags.
    if (const auto thumbnail = TdJson::obj(setInfo, "thumbnail"_L1)) {
        const QString format = TdJson::typeOf(*thumbnail, "format"_L1);
        info.thumbnailIsTgs = format == u"thumbnailFormatTgs";
        info.thumbnailIsWebm = format == u"thumbnailFormatWebm";
    }
    return info;
}

std::optional<TdStickerSet> TdStickerSet::from(const QJsonObject &stickerSet)
{
    const std::optional<qint64> id = TdJson::integer(stickerSet, "id"_L1);
    if (!id)
        return std::nullopt;
    TdStickerSet set;
    set.id = *id;
    set.title = TdText::nameOr(stickerSet, "title"_L1);
    set.kind = StickerSetStore::kindOf(TdJson::obj(stickerSet, "sticker_type"_L1).value_or(QJsonObject{}));
    set.isInstalled = TdJson::boolean(stickerSet, "is_installed"_L1).value_or(false);
    set.isArchived = TdJson::boolean(stickerSet, "is_archived"_L1).value_or(false);
    set.thumbnail = fileOf(stickerSet);
    set.stickers = TdSticker::listFrom(TdJson::objects(stickerSet, "stickers"_L1));
    return set;
}

StickerSetStore::StickerSetStore(Query query, QObject *parent) : QObject(parent), m_query(std::move(query)) {}

TdStickerKind StickerSetStore::kindOf(const QJsonObject &stickerType)
{
    const QString type = TdText::type(stickerType);
    if (type == u"stickerTypeCustomEmoji")
        return TdStickerKind::CustomEmoji;
    if (type == u"stickerTypeMask")
        return TdStickerKind::Mask;
    // An unknown or missing type also ends here; the parsers above pass an empty object when
    // "sticker_type" is absent.
    return TdStickerKind::Regular;
}

QJsonObject StickerSetStore::stickerType(TdStickerKind kind)
{
    switch (kind) {
    case TdStickerKind::CustomEmoji:
        return QJsonObject{{u"@type"_s, u"stickerTypeCustomEmoji"_s}};
    case TdStickerKind::Mask:
        return QJsonObject{{u"@type"_s, u"stickerTypeMask"_s}};
    case TdStickerKind::Regular:
        break;
    }
    return QJsonObject{{u"@type"_s, u"stickerTypeRegular"_s}};
}

QCoro::Task<std::optional<TdStickerSet>> StickerSetStore::set(qint64 setId)
{
    // The answer is stored through ingestSet(), so a fetched set emits setChanged just as a pushed
    // one does.
    return m_sets.get(setId, TdRequests::getStickerSet(setId), m_query, this,
                      [this](const QJsonObject &set) { ingestSet(set); });
}

QCoro::Task<> StickerSetStore::changeInstalled(qint64 setId, bool installed)
{
    // The store can be destroyed while the request is awaited. The guarded pointer is then null,
    // and the coroutine must leave before it touches m_sets. If the query throws, the lines after
    // co_await do not run and the record keeps its old flag.
    QPointer<StickerSetStore> self(this);
    co_await m_query(TdRequests::changeStickerSet(setId, installed));
    if (!self)
        co_return;
    // Only a set held in full is changed. The comparison avoids a second setChanged when an update
    // has already brought the same flag during the wait. The installed lists are left to
    // ingestInstalled().
    if (TdStickerSet *set = m_sets.findMutable(setId); set && set->isInstalled != installed) {
        set->isInstalled = installed;
        emit setChanged(setId);
    }
}

const QList<TdStickerSetInfo> *StickerSetStore::installed(TdStickerKind kind) const
{
    return m_installed.find(keyOf(kind));
}

QCoro::Task<std::optional<QList<TdStickerSetInfo>>> StickerSetStore::installedSets(TdStickerKind kind)
{
    return m_installed.get(keyOf(kind), TdRequests::getInstalledStickerSets(stickerType(kind)), m_query, this,
                           [this, kind](const QJsonObject &answer) { ingestInstalledAnswer(kind, answer); });
}

void StickerSetStore::ingestInstalledAnswer(TdStickerKind kind, const QJsonObject &answer)
{
    // An answer of another type changes nothing and emits nothing, so it cannot replace a list
    // with an empty one.
    if (TdText::type(answer) != u"stickerSets")
        return;
    QList<TdStickerSetInfo> infos;
    for (const QJsonObject &set : TdJson::objects(answer, "sets"_L1).value_or(QList<QJsonObject>{})) {
        if (std::optional<TdStickerSetInfo> info = TdStickerSetInfo::from(set))
            infos.append(std::move(*info));
    }
    // An empty list is stored too. That keeps "read, but nothing installed" apart from the null
    // that installed() returns for a kind not read yet.
    m_installed.put(keyOf(kind), std::move(infos));
    emit installedSetsChanged(kind);
}

void StickerSetStore::ingestSet(const QJsonObject &stickerSet)
{
    std::optional<TdStickerSet> record = TdStickerSet::from(stickerSet);
    if (!record)
        return;
    // The id is copied out first because the record is moved into the cache before the signal
    // needs it.
    const qint64 id = record->id;
    m_sets.put(id, std::move(*record));
    emit setChanged(id);
}

void StickerSetStore::ingestInstalled(const QJsonObject &update)
{
    const TdStickerKind kind = kindOf(TdJson::obj(update, "sticker_type"_L1).value_or(QJsonObject{}));
    const QList<qint64> ids = TdJson::int64Array(update, "sticker_set_ids"_L1).value_or(QList<qint64>{});
    const QSet<qint64> installedIds(ids.cbegin(), ids.cend());
    // Sets known in full follow the list.
    for (qint64 id : ids) {
        if (TdStickerSet *set = m_sets.findMutable(id); set && !set->isInstalled) {
            set->isInstalled = true;
            emit setChanged(id);
        }
    }
    // Removed sets are found by comparing the old list with the new ids, so this has to happen
    // before the old list is replaced.
    if (QList<TdStickerSetInfo> *old = m_installed.findMutable(keyOf(kind))) {
        for (const TdStickerSetInfo &info : std::as_const(*old)) {
            TdStickerSet *set = m_sets.findMutable(info.id);
            if (set && set->isInstalled && !installedIds.contains(info.id)) {
                set->isInstalled = false;
                emit setChanged(info.id);
            }
        }
        // The new order of the sets already listed; a set not listed yet is read again.
        QHash<qint64, TdStickerSetInfo> known;
        // The update brings only ids, so the new list is built from infos already held. With 5, 8,
        // 9 cached and 9, 5 arriving, set 8 loses its flag if held in full and the list becomes 9,
        // 5. With 9, 5, 7 arriving, there is no info for 7 and the whole list is dropped.
        for (const TdStickerSetInfo &info : std::as_const(*old))
            known.insert(info.id, info);
        QList<TdStickerSetInfo> next;
        bool complete = true;
        for (qint64 id : ids) {
            const auto it = known.constFind(id);
            if (it == known.cend()) {
                complete = false;
                break;
            }
            next.append(*it);
        }
        // A partial list would pass for a full one, so it is stored only when each id was known.
        // Removing the entry makes the next installedSets() ask TDLib again; old points into that
        // entry and must not be used afterwards.
        if (complete)
            *old = std::move(next);
        else
            m_installed.remove(keyOf(kind));
    }
    // This is emitted even when the list was dropped or had not been read, so a listener must
    // expect installed() to return null.
    emit installedSetsChanged(kind);
}
