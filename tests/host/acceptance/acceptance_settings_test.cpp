// The settings in the real window: the hub from the side drawer, and each of its rows.
#include "acceptance_fixture.h"

#include "settings/settings_split_state.h"

using namespace acceptance;

namespace {

class Settings : public Acceptance {
public:
    static void SetUpTestSuite() { launch(VESK_ACCEPTANCE_GROUP); }
    static void TearDownTestSuite() { finish(); }

protected:
    // The hub, from the own avatar's drawer and its settings button.
    static QQuickItem *openHub()
    {
        backToStart();
        QQuickItem *hub = shown(QStringLiteral("settingsHub"));
        if (hub)
            return hub;
        tapNamed(QStringLiteral("myAvatar"));
        QQuickItem *settings = waitShown(QStringLiteral("profileSettings"));
        if (!settings)
            return nullptr;
        tap(settings);
        return waitShown(QStringLiteral("settingsHub"));
    }
};

} // namespace

TEST_F(Settings, TheDrawerOpensTheHub)
{
    QQuickItem *hub = openHub();
    ASSERT_TRUE(hub);
    EXPECT_TRUE(waitReached(OpenerRegistry::Settings));
    shot(QStringLiteral("hub"));
}

// Each hub row opens its page (in the detail pane of the split window).
TEST_F(Settings, EveryHubRowOpensItsPage)
{
    QQuickItem *hub = openHub();
    ASSERT_TRUE(hub);
    const QVariantList rows = SettingsSplitState().rows();
    for (const QVariant &row : rows) {
        const QString route = row.toMap().value(QStringLiteral("route")).toString();
        SCOPED_TRACE(route.toStdString());
        QQuickItem *entry = waitShown(QStringLiteral("hubRow_") + route, hub);
        ASSERT_TRUE(entry);
        ASSERT_TRUE(scrollTo(entry));
        tap(entry);
        ASSERT_TRUE(quicktest::waitUntilSettled(window));
        const QString target = SettingsSplitState::targetName(route);
        if (!target.isEmpty()) {
            EXPECT_TRUE(waitReached(OpenerRegistry::Target(OpenerRegistry::targetNamed(target))));
        }
        reachRoute(route);
        shot(QStringLiteral("route-") + route);
        checkClean();
    }
}
