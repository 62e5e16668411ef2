/*
 * Holds the emoji packs in one shared store that empties itself when the active account changes,
 * and emits changed() whenever its packs or flags are set anew.
 */
#include "emoji_store.h"

#include "platform/account_switch.h"

EmojiStore &EmojiStore::shared()
{
    // Never deleted, so the account callback can keep its raw pointer.
    static EmojiStore *instance = [] {
        auto *store = new EmojiStore;
        AccountSwitch::onActiveAccountChanged([store] { store->reset(); });
        return store;
    }();
    return *instance;
}

void EmojiStore::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit changed();
}

void EmojiStore::setPacks(QList<Pack> packs)
{
    m_packs = std::move(packs);
    m_isLoading = false;
    m_hasLoaded = true;
    emit changed();
}

void EmojiStore::reset()
{
    m_packs.clear();
    m_isLoading = false;
    m_hasLoaded = false;
    emit changed();
}
