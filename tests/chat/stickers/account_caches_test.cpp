#include "chat/stickers/custom_emoji_center.h"
#include "chat/stickers/emoji_store.h"
#include "chat/stickers/sticker_store.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(AccountCaches, CustomEmojiResetDropsLookupsInFlight)
{
    CustomEmojiCenter center;
    center.request(5);
    const int inFlight = center.generation();
    EXPECT_TRUE(center.complete(inFlight, 5, "/a/5.webp"));
    center.request(6);
    EXPECT_TRUE(center.isBatchScheduled());

    center.reset();
    EXPECT_TRUE(center.resolved().isEmpty());
    EXPECT_TRUE(center.pendingIds().isEmpty());
    EXPECT_FALSE(center.isBatchScheduled());
    // The previous account's answer arrives late.
    EXPECT_FALSE(center.complete(inFlight, 6, "/a/6.webp"));
    EXPECT_TRUE(center.resolved().isEmpty());
}

template <typename Store>
void checkPackReset()
{
    Store &store = Store::shared();
    store.setPacks({{1, "Cats"}});
    store.setLoading(true);
    QSignalSpy changes(&store, &Store::changed);
    store.reset();
    EXPECT_TRUE(store.packs().isEmpty());
    EXPECT_FALSE(store.isLoading());
    EXPECT_FALSE(store.hasLoaded());
    EXPECT_EQ(changes.count(), 1);
}

TEST(AccountCaches, PackStoresEmptyAndNotifyOnReset)
{
    checkPackReset<StickerStore>();
    checkPackReset<EmojiStore>();
}
