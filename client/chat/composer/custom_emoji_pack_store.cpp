#include "custom_emoji_pack_store.h"

#include "chat/stickers/emoji_store.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_json_safe.h"
#include "tdlib/td_parse.h"

#include <QPointer>

using namespace Qt::StringLiterals;

CustomEmojiPackStore &CustomEmojiPackStore::shared()
{
    static CustomEmojiPackStore *instance = new CustomEmojiPackStore;
    return *instance;
}

CustomEmojiPackStore::CustomEmojiPackStore(QObject *parent) : QObject(parent)
{
    // The account store resets the shared EmojiStore on an account change.
    connect(&EmojiStore::shared(), &EmojiStore::changed, this, [this] {
        const EmojiStore &store = EmojiStore::shared();
        if (!store.hasLoaded() && !store.isLoading() && store.packs().isEmpty() && m_loadRequested)
            reset();
    });
}

const CustomEmojiPack *CustomEmojiPackStore::pack(qint64 id) const
{
    for (const CustomEmojiPack &p : m_packs) {
        if (p.id == id)
            return &p;
    }
    return nullptr;
}

void CustomEmojiPackStore::loadIfNeeded()
{
    // Without a running client there is nothing to load yet; a later call loads.
    TdClient *client = m_client ? m_client : TdClient::sharedIfCreated();
    if (m_loadRequested || !client || !client->isStarted())
        return;
    m_loadRequested = true;
    load();
}

void CustomEmojiPackStore::setPacks(QList<CustomEmojiPack> packs)
{
    ++m_generation;
    m_packs = std::move(packs);
    m_loadRequested = true;
    emit changed();
}

void CustomEmojiPackStore::reset()
{
    ++m_generation;
    m_isPremium = false;
    m_packs.clear();
    m_loadRequested = false;
    emit changed();
}

QCoro::Task<> CustomEmojiPackStore::load()
{
    QPointer<CustomEmojiPackStore> self(this);
    const int generation = m_generation;
    TdClient &td = m_client ? *m_client : *TdClient::sharedIfCreated();
    const int slot = td.activeSlot();
    auto stale = [&] { return !self || self->m_generation != generation || td.activeSlot() != slot; };
    try {
        const QJsonObject request{{"@type", "getOption"}, {"name", "is_premium"}};
        const QJsonObject answer = co_await td.query(request);
        if (stale())
            co_return;
        m_isPremium = TdJson::boolean(answer, "value"_L1).value_or(false);
        emit changed();
    } catch (const std::exception &) {
        if (stale())
            co_return;
    }
    QList<QJsonObject> sets;
    try {
        const QJsonObject request{{"@type", "getInstalledStickerSets"},
                                  {"sticker_type", QJsonObject{{"@type", "stickerTypeCustomEmoji"}}}};
        const QJsonObject answer = co_await td.query(request);
        if (stale())
            co_return;
        sets = TdJson::objects(answer, "sets"_L1).value_or(QList<QJsonObject>{});
    } catch (const std::exception &) {
        // The packs stay as they were.
        co_return;
    }
    QList<CustomEmojiPack> packs;
    for (const QJsonObject &set : std::as_const(sets)) {
        const std::optional<qint64> id = TdJson::integer(set, "id"_L1);
        const std::optional<QString> title = TdText::name(set, "title"_L1);
        if (!id || !title)
            continue;
        try {
            const QJsonObject request{{"@type", "getStickerSet"}, {"set_id", QString::number(*id)}};
            const QJsonObject full = co_await td.query(request);
            if (stale())
                co_return;
            const QList<StickerStore::Item> stickers
                = StickerStore::parseStickers(TdJson::objects(full, "stickers"_L1).value_or(QList<QJsonObject>{}));
            if (stickers.isEmpty())
                continue;
            std::optional<TdFileRef> cover;
            if (const auto thumbnail = TdJson::obj(set, "thumbnail"_L1))
                cover = TDParse::fileRef(TdJson::obj(*thumbnail, "file"_L1));
            if (!cover) {
                const QList<QJsonObject> covers = TdJson::objects(set, "covers"_L1).value_or(QList<QJsonObject>{});
                const QList<StickerStore::Item> first
                    = covers.isEmpty() ? QList<StickerStore::Item>{} : StickerStore::parseStickers({covers.first()});
                cover = first.isEmpty() ? stickers.first().thumbnail : first.first().thumbnail;
            }
            packs.append({*id, *title, cover, stickers});
        } catch (const std::exception &) {
            if (stale())
                co_return;
        }
    }
    if (stale())
        co_return;
    m_packs = packs;
    emit changed();
    QList<EmojiStore::Pack> shared;
    for (const CustomEmojiPack &p : std::as_const(m_packs))
        shared.append({p.id, p.title});
    EmojiStore::shared().setPacks(shared);
}
