/*
 * Pins the emoji catalogue to a fixed table: the order and titles of the categories, each
 * category's size, and its first ten and last three entries. One pass over the categories also
 * collects every emoji in a shared set and counts those with a presentation selector, so
 * duplicates and totals are checked across the whole catalogue.
 */
#include "chat/composer/emoji_catalog.h"

#include <QSet>
#include <gtest/gtest.h>

TEST(EmojiCatalog, CategoriesCountsAndEndsAsListed)
{
    struct Row {
        const char *key;
        int count;
        const char *firstTen;
        const char *lastThree;
    };
    const QList<Row> rows = {
        {"emojiCategorySmileysAndEmotion", 107, "😀 😃 😄 😁 😆 😅 🤣 😂 🙂 🙃", "🙀 😿 😾"},
        {"emojiCategoryPeopleAndBody", 45, "👋 🤚 🖐 ✋ 🖖 👌 🤏 ✌️ 🤞 🤟", "👄 💋 🩸"},
        {"emojiCategoryAnimalsAndNature", 93, "🐶 🐱 🐭 🐹 🐰 🦊 🐻 🐼 🐨 🐯", "❄️ 💧 🌊"},
        {"emojiCategoryFoodAndDrink", 87, "🍏 🍎 🍐 🍊 🍋 🍌 🍉 🍇 🍓 🫐", "🍸 🍹 🍾"},
        {"emojiCategoryActivitiesAndSports", 65, "⚽️ 🏀 🏈 ⚾️ 🥎 🎾 🏐 🏉 🥏 🎱", "🎬 🎨 🎭"},
        {"emojiCategoryTravelAndPlaces", 75, "🚗 🚕 🚙 🚌 🚎 🏎 🚓 🚑 🚒 🚐", "🌃 🌉 🌁"},
        {"emojiCategoryObjects", 94, "⌚️ 📱 💻 ⌨️ 🖥 🖨 🖱 🕹 💽 💾", "📖 🔖 🔗"},
        {"emojiCategorySymbols", 72, "❤️ 🧡 💛 💚 💙 💜 🖤 🤍 🤎 💔", "🔢 ▶️ ⏸"},
    };
    const QList<EmojiCategory> &categories = emojiCategories();
    ASSERT_EQ(categories.size(), rows.size());
    // Declared outside the loop, so an emoji repeated in two different categories fails as well as
    // one repeated within a category.
    QSet<QString> seen;
    int withSelector = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const EmojiCategory &c = categories.at(i);
        const Row &row = rows.at(i);
        SCOPED_TRACE(row.key);
        EXPECT_EQ(c.titleKey, QLatin1String(row.key));
        // A wrong count ends the test here, so both slices below run on a list of known length, at
        // least 45.
        ASSERT_EQ(c.emojis.size(), row.count);
        EXPECT_EQ(c.emojis.mid(0, 10).join(u' '), QString::fromUtf8(row.firstTen));
        EXPECT_EQ(c.emojis.mid(c.emojis.size() - 3).join(u' '), QString::fromUtf8(row.lastThree));
        for (const QString &e : c.emojis) {
            EXPECT_FALSE(seen.contains(e)) << e.toStdString() << " listed twice";
            seen.insert(e);
            // One code point, optionally followed by the emoji presentation selector.
            const QList<uint> points = e.toUcs4();
            ASSERT_FALSE(points.isEmpty());
            const bool selector = points.size() == 2 && points.at(1) == 0xFE0F;
            EXPECT_TRUE(points.size() == 1 || selector) << e.toStdString();
            withSelector += selector ? 1 : 0;
        }
    }
    // Sum of the row counts: 107 + 45 + 93 + 87 + 65 + 75 + 94 + 72 = 638. Adding an emoji means
    // changing its row and this total.
    EXPECT_EQ(seen.size(), 638);
    EXPECT_EQ(withSelector, 62);
}
