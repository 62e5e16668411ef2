/*
 * Fills a process-wide store of custom-emoji packs with one coroutine, which loadIfNeeded() starts
 * at most once between resets. The load publishes the premium flag first and the complete pack
 * list later, emitting changed() after each. reset() and setPacks() advance a generation counter,
 * by which a suspended load notices that its answers are outdated and drops them.
 */
#include "custom_emoji_pack_store.h"

#include "platform/account_switch.h"
#include "tdlib/account_session.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"

#include <QPointer>

using namespace Qt::StringLiterals;

CustomEmojiPackStore &CustomEmojiPackStore::shared()
{
    // Never deleted, so the pointer held by the account handler stays valid.
    static CustomEmojiPackStore *instance = [] {
        auto *store = new CustomEmojiPackStore;
        AccountSwitch::onActiveAccountChanged([store] { store->reset(); });
        return store;
    }();
    return *instance;
}

CustomEmojiPackStore::CustomEmojiPackStore(QObject *parent) : QObject(parent) {}
// The result points into m_packs, so it must not be kept across a changed().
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
    if (m_loadRequested || !m_client || !m_client->isStarted())
        return;
    // Set before the load starts, so calls made meanwhile don't start another. It stays set after
    // a failure; only reset() allows a new attempt.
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
    TdClient &td = *m_client;
    QPointer<AccountSession> account = &AccountSession::of(td);
    const int slot = td.activeSlot();
    // Checked after each co_await. A load begun at generation 3 stops once reset() has made it 4.
    auto stale = [&] { return !self || !account || self->m_generation != generation || td.activeSlot() != slot; };
    try {
        const QJsonObject request{{"@type", "getOption"}, {"name", "is_premium"}};
        const QJsonObject answer = co_await td.query(request);
        if (stale())
            co_return;
        m_isPremium = TdJson::boolean(answer, "value"_L1).value_or(false);
        emit changed();
    } catch (const std::exception &) {
        // A failed premium query leaves the flag alone, and the packs are still loaded.
        if (stale())
            co_return;
    }
    const std::optional<QList<TdStickerSetInfo>> sets
        = co_await account->stickerSets().installedSets(TdStickerKind::CustomEmoji);
    // Without the list the packs stay as they were.
    if (stale() || !sets)
        co_return;
    QList<CustomEmojiPack> packs;
    for (const TdStickerSetInfo &info : *sets) {
        const std::optional<TdStickerSet> set = co_await account->stickerSets().set(info.id);
        if (stale())
            co_return;
        // Skipping empty sets keeps the stickers of a pack non-empty and makes first() below
        // valid.
        if (!set || set->stickers.isEmpty())
            continue;
        std::optional<TdFileRef> cover = info.thumbnail;
        if (!cover)
            cover = info.covers.isEmpty() ? set->stickers.first().thumbnail : info.covers.first().thumbnail;
        packs.append({info.id, info.title, cover, set->stickers});
    }
    m_packs = packs;
    emit changed();
}
