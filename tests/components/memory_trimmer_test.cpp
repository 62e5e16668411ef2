#include "components/memory_trimmer.h"

#include "support/test_wait.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// Closing pages one after another makes one trim once they have settled; hiding the window
// empties the caches at once and trims after that.
TEST(MemoryTrimmer, RequestsInAWhileMakeOneTrimAndHidingEmptiesCaches)
{
    MemoryTrimmer &trimmer = MemoryTrimmer::shared();
    const int before = trimmer.trims();
    QSignalSpy caches(&trimmer, &MemoryTrimmer::cachesTrimRequested);
    for (int i = 0; i < 5; ++i)
        trimmer.trimSoon();
    EXPECT_EQ(trimmer.trims(), before);
    ASSERT_TRUE(waitUntil([&] { return trimmer.trims() == before + 1; }, 10000));
    EXPECT_EQ(caches.count(), 0);

    trimmer.trimCaches();
    EXPECT_EQ(caches.count(), 1);
    ASSERT_TRUE(waitUntil([&] { return trimmer.trims() == before + 2; }, 10000));
    QTest::qWait(MemoryTrimmer::kSettleMs + 200);
    EXPECT_EQ(trimmer.trims(), before + 2);
}
