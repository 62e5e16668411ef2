#include "sticker_store.h"

#include "platform/account_switch.h"

#include "l10n/app_strings.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_json_safe.h"
#include "tdlib/td_parse.h"

#include <QPointer>

using namespace Qt::StringLiterals;

StickerStore &StickerStore::shared()
{
    static StickerStore *instance = [] {
        auto *store = new StickerStore;
        AccountSwitch::onActiveAccountChanged([store] { store->reset(); });
        return store;
    }();
    return *instance;
}

TdClient *StickerStore::client() const
{
    TdClient *client = m_client ? m_client : TdClient::sharedIfCreated();
    return client && client->isStarted() ? client : nullptr;
}

const StickerStore::Pack *StickerStore::pack(qint64 id) const
{
    for (const Pack &p : m_packs) {
        if (p.id == id)
            return &p;
    }
    return nullptr;
}

void StickerStore::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit changed();
}

void StickerStore::setPacks(QList<Pack> packs)
{
    m_packs = std::move(packs);
    m_isLoading = false;
    m_hasLoaded = true;
    m_loadRequested = true;
    emit changed();
}

void StickerStore::reset()
{
    ++m_generation;
    m_packs.clear();
    m_isLoading = false;
    m_hasLoaded = false;
    m_loadRequested = false;
    emit changed();
}

void StickerStore::loadIfNeeded()
{
    // Without a running client there is nothing to load yet; a later call loads.
    if (m_loadRequested || !client())
        return;
    m_loadRequested = true;
    load();
}

QList<StickerStore::Item> StickerStore::parseStickers(const QList<QJsonObject> &stickers)
{
    QList<Item> items;
    for (const QJsonObject &sticker : stickers) {
        const std::optional<QJsonObject> file = TdJson::obj(sticker, "sticker"_L1);
        const std::optional<qint64> fileId = file ? TdJson::integer(*file, "id"_L1) : std::nullopt;
        if (!fileId || *fileId <= 0)
            continue;
        Item item;
        item.fileId = *fileId;
        if (const auto remote = TdJson::obj(*file, "remote"_L1)) {
            const QString remoteId = TdJson::str(*remote, "id"_L1).value_or(QString());
            if (!remoteId.isEmpty())
                item.remoteId = remoteId;
        }
        item.width = TdJson::integer(sticker, "width"_L1).value_or(0);
        item.height = TdJson::integer(sticker, "height"_L1).value_or(0);
        item.emoji = TdJson::str(sticker, "emoji"_L1).value_or(QString());
        const QString format = TdJson::typeOf(sticker, "format"_L1);
        item.isTgs = format == u"stickerFormatTgs";
        item.isWebm = format == u"stickerFormatWebm";
        if (const auto thumbnail = TdJson::obj(sticker, "thumbnail"_L1))
            item.thumbnail = TDParse::fileRef(TdJson::obj(*thumbnail, "file"_L1));
        if (const auto fullType = TdJson::obj(sticker, "full_type"_L1);
            fullType && TdJson::type(*fullType) == u"stickerFullTypeCustomEmoji")
            item.customEmojiId = TdJson::integer(*fullType, "custom_emoji_id"_L1).value_or(0);
        items.append(std::move(item));
    }
    return items;
}

std::optional<StickerStore::Item> StickerStore::coverItem(const QJsonObject &setInfo)
{
    const QList<QJsonObject> covers = TdJson::objects(setInfo, "covers"_L1).value_or(QList<QJsonObject>{});
    if (!covers.isEmpty()) {
        const QList<Item> items = parseStickers({covers.first()});
        if (!items.isEmpty())
            return items.first();
    }
    const std::optional<QJsonObject> thumbnail = TdJson::obj(setInfo, "thumbnail"_L1);
    const std::optional<TdFileRef> file
        = thumbnail ? TDParse::fileRef(TdJson::obj(*thumbnail, "file"_L1)) : std::nullopt;
    if (!file || file->id <= 0)
        return std::nullopt;
    const QString format = TdJson::typeOf(*thumbnail, "format"_L1);
    Item item;
    item.fileId = file->id;
    item.width = 100;
    item.height = 100;
    item.isTgs = format == u"thumbnailFormatTgs";
    item.isWebm = format == u"thumbnailFormatWebm";
    item.thumbnail = file;
    return item;
}

QCoro::Task<> StickerStore::load()
{
    QPointer<StickerStore> self(this);
    const int generation = m_generation;
    TdClient &td = *client();
    const int slot = td.activeSlot();
    auto stale = [&] { return !self || self->m_generation != generation || td.activeSlot() != slot; };
    setLoading(true);
    QList<Pack> packs;
    try {
        const QJsonObject request{{"@type", "getRecentStickers"}, {"is_attached", false}};
        const QJsonObject answer = co_await td.query(request);
        if (stale())
            co_return;
        const QList<Item> items = parseStickers(TdJson::objects(answer, "stickers"_L1).value_or(QList<QJsonObject>{}));
        if (!items.isEmpty())
            packs.append(
                {kRecentPackId, AppStrings::t(QStringLiteral("stickerStoreRecent")), items.first(), items, true});
    } catch (const std::exception &) {
        if (stale())
            co_return;
    }
    try {
        const QJsonObject request{{"@type", "getInstalledStickerSets"},
                                  {"sticker_type", QJsonObject{{"@type", "stickerTypeRegular"}}}};
        const QJsonObject answer = co_await td.query(request);
        if (stale())
            co_return;
        for (const QJsonObject &set : TdJson::objects(answer, "sets"_L1).value_or(QList<QJsonObject>{})) {
            const std::optional<qint64> id = TdJson::integer(set, "id"_L1);
            const std::optional<QString> title = TdText::name(set, "title"_L1);
            if (!id || !title)
                continue;
            packs.append({*id, *title, coverItem(set), {}, false});
        }
    } catch (const std::exception &) {
        if (stale())
            co_return;
    }
    if (stale())
        co_return;
    setPacks(packs);
    if (!m_packs.isEmpty() && !m_packs.first().isLoaded)
        co_await loadPack(m_packs.first().id);
}

QCoro::Task<> StickerStore::loadPack(qint64 setId)
{
    QPointer<StickerStore> self(this);
    const int generation = m_generation;
    const Pack *existing = pack(setId);
    if (!existing || existing->isLoaded || !client())
        co_return;
    TdClient &td = *client();
    const int slot = td.activeSlot();
    try {
        // The id as text: a JSON number would lose the low bits of a 64-bit id.
        const QJsonObject request{{"@type", "getStickerSet"}, {"set_id", QString::number(setId)}};
        const QJsonObject answer = co_await td.query(request);
        if (!self || m_generation != generation || td.activeSlot() != slot)
            co_return;
        for (Pack &p : m_packs) {
            if (p.id != setId)
                continue;
            if (p.isLoaded)
                co_return;
            p.stickers = parseStickers(TdJson::objects(answer, "stickers"_L1).value_or(QList<QJsonObject>{}));
            p.isLoaded = true;
            emit changed();
            co_return;
        }
    } catch (const std::exception &) {
        // The pack stays unloaded; a later call tries again.
    }
}
