/*
 * Checks that a reset empties the custom emoji center and the shared sticker store, and that the
 * store then announces the change.
 */
#include "chat/stickers/custom_emoji_center.h"
#include "chat/stickers/sticker_store.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(AccountCaches, CustomEmojiResetForgetsQueuedIds)
{
    CustomEmojiCenter center([](QJsonObject) -> QCoro::Task<QJsonObject> { co_return QJsonObject(); });
    center.request(6);
    EXPECT_TRUE(center.isBatchScheduled());
    const int before = center.generation();
    center.reset();
    EXPECT_GT(center.generation(), before);
    EXPECT_TRUE(center.pendingIds().isEmpty());
    EXPECT_FALSE(center.isBatchScheduled());
}

TEST(AccountCaches, StickerPacksEmptyAndNotifyOnReset)
{
    StickerStore &store = StickerStore::shared();
    store.setPacks({{1, "Cats"}});
    store.setLoading(true);
    // The spy starts after the setters, so the one change it counts belongs to the reset alone.
    QSignalSpy changes(&store, &StickerStore::changed);
    store.reset();
    EXPECT_TRUE(store.packs().isEmpty());
    EXPECT_FALSE(store.isLoading());
    EXPECT_FALSE(store.hasLoaded());
    EXPECT_EQ(changes.count(), 1);
}
