// The text size of the whole interface reaches an open conversation: its messages, its
// header and its composer.
#include "acceptance_fixture.h"

#include <cmath>

using namespace acceptance;

namespace {

constexpr double kTextSize = 1.4;

class TextSize : public Acceptance {
public:
    static void SetUpTestSuite()
    {
        // The callback sets the scale in the preferences handed to launch, once for the suite, so
        // a test added to this suite also runs at 1.4.
        launch(VESK_ACCEPTANCE_GROUP, {1280, 800},
               [](Preferences &prefs) { prefs.setDouble(QStringLiteral("fontScale"), kTextSize); });
    }
    static void TearDownTestSuite() { finish(); }
};

} // namespace

TEST_F(TextSize, AConversationsTextsFollowTheTextSize)
{
    QQuickItem *row = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The list is searched anew on each poll until the row appears. The loop does not stop at
        // a match, so the last title with this text wins.
        for (QQuickItem *title : allShown(QStringLiteral("chatTitle"))) {
            if (title->property("text").toString() == QStringLiteral("Dana Cole"))
                row = title;
        }
        return row != nullptr;
    })) << "no row for Dana";
    tap(row);
    QQuickItem *page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        page = shown(QStringLiteral("chatPlacePage"));
        // The page must also carry the right chat id and show a text run, since the checks below
        // look for a message inside it.
        return page && page->property("chatId").toLongLong() == world::kDanaChat
            && shown(QStringLiteral("textRun"), page) != nullptr;
    })) << "Dana's chat did not open";
    shot(QStringLiteral("conversation"));
    // Each text at the setting's multiple of its own size.
    const struct {
        const char *name;
        double nominal;
    } texts[] = {{"textRun", 14}, {"conversationTitle", 15}, {"composerField", 16}};
    for (const auto &t : texts) {
        QQuickItem *item = shown(QString::fromLatin1(t.name), page);
        ASSERT_TRUE(item) << t.name;
        // Sizes round to whole pixels, in both directions here: 14 gives 19.6 and so 20, 15 gives
        // 21, and 16 gives 22.4 and so 22.
        EXPECT_EQ(item->property("font").value<QFont>().pixelSize(), int(std::lround(t.nominal * kTextSize))) << t.name;
    }
}
