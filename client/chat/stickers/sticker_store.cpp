#include "sticker_store.h"

StickerStore &StickerStore::shared()
{
    static StickerStore *instance = new StickerStore;
    return *instance;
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
    emit changed();
}

void StickerStore::reset()
{
    m_packs.clear();
    m_isLoading = false;
    m_hasLoaded = false;
    emit changed();
}
