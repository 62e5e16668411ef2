/*
 * Tests the display settings against a preference store: defaults, the stored keys and values,
 * fallback for unusable values, change signals and QML bindings. Most tests build a
 * DisplaySettings over the fixture's in-memory store, change it through its setters and look at
 * the store or at a second object built over it. The key names and the stored words such as
 * "chats" or "exact" are a file format, so renaming one would lose what users have saved.
 */
#include "platform/preferences.h"
#include "signal_recorder.h"
#include "theme/display_settings.h"

#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// GoogleTest builds a new fixture for each test, so each starts with its own empty store. Within a
// test, make() hands the same store to every object, which lets a second one read what the first
// wrote.
struct DisplayFixture : testing::Test {
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<DisplaySettings> make() { return std::make_unique<DisplaySettings>(prefs); }
};

TEST_F(DisplayFixture, FreshInstallGivesTheDefaults)
{
    auto display = make();
    EXPECT_EQ(display->unreadBadgeMode(), UnreadBadgeMode::Messages);
    EXPECT_EQ(display->unreadBadgeOverflowMode(), UnreadBadgeOverflowMode::Capped);
    EXPECT_EQ(display->groupAssistantPlacement(), GroupAssistantPlacement::SecondScreen);
    EXPECT_TRUE(display->circularGroupAvatars());
    EXPECT_TRUE(display->showChatFolderFilter());
    EXPECT_TRUE(display->showChatListSearch());
    EXPECT_FALSE(display->hideSidebarPhone());
    EXPECT_FALSE(display->showMemberTags());
    EXPECT_TRUE(display->showPremiumNameColors());
    EXPECT_TRUE(display->showPremiumEmojiStatus());
    EXPECT_TRUE(display->showChatPremiumNameColors());
    EXPECT_TRUE(display->showChatPremiumEmojiStatus());
    EXPECT_TRUE(display->showMessageMetaIndicators());
    EXPECT_FALSE(display->openChatsAtLatest());
    EXPECT_TRUE(display->groupImageMessages());
    EXPECT_FALSE(display->showChannelsTab());
    EXPECT_TRUE(display->showMomentsTab());
    // Defaults must not be stored on reading; otherwise an untouched setting could not be told
    // from one the user chose.
    EXPECT_TRUE(prefs->keys().isEmpty()) << "reading writes nothing";
}

TEST_F(DisplayFixture, SettingsPersistUnderTheirKeys)
{
    {
        // The scope destroys this object before the next one is made, so the values checked at the
        // end can only come from the store.
        auto display = make();
        display->setShowMemberTags(true);
        display->setShowMomentsTab(false);
        display->setGroupAssistantPlacement(GroupAssistantPlacement::Top);
        // These two switches are yes/no views of the badge modes: true is stored as "chats" in
        // unreadBadgeMode, and false below as "exact" in unreadBadgeOverflowMode.
        display->setUnreadBadgeShowsChatCount(true);
        display->setCapUnreadBadgeAt99(false);
    }
    EXPECT_EQ(prefs->getString("unreadBadgeMode"), "chats");
    EXPECT_EQ(prefs->getString("unreadBadgeOverflowMode"), "exact");
    EXPECT_EQ(prefs->getString("groupAssistantPlacement"), "top");
    EXPECT_EQ(prefs->getBool("showMemberTags"), true);
    EXPECT_EQ(prefs->getBool("showMomentsTab"), false);

    auto display = make();
    EXPECT_TRUE(display->showMemberTags());
    EXPECT_FALSE(display->showMomentsTab());
    EXPECT_EQ(display->groupAssistantPlacement(), GroupAssistantPlacement::Top);
    EXPECT_TRUE(display->unreadBadgeShowsChatCount());
    EXPECT_FALSE(display->capUnreadBadgeAt99());
    // 100 is the first count above the cap, so it shows that the exact mode was read back; capped
    // text would end in "+".
    EXPECT_EQ(display->unreadBadgeText(100), "100");
}

// Values written by earlier releases, under the same keys.
TEST_F(DisplayFixture, StoredFilesOfEarlierReleasesStillRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.ini");
    {
        // Uses a real file in place of the fixture's memory store. It is synced and its writer
        // destroyed before the settings open the same path.
        SettingsPreferences earlier(path);
        earlier.setBool("showChannelsTab", true);
        earlier.setBool("circularGroupAvatars", false);
        earlier.setString("unreadBadgeMode", "chats");
        earlier.setString("groupAssistantPlacement", "chronological");
        earlier.sync();
    }
    DisplaySettings display(std::make_shared<SettingsPreferences>(path));
    EXPECT_TRUE(display.showChannelsTab());
    EXPECT_FALSE(display.circularGroupAvatars());
    EXPECT_EQ(display.unreadBadgeMode(), UnreadBadgeMode::Chats);
    EXPECT_EQ(display.groupAssistantPlacement(), GroupAssistantPlacement::Chronological);
}

// Covers an unknown word, an empty string that is present, and values of the wrong type. Each
// falls back to its own default, and none raises an error.
TEST_F(DisplayFixture, UnknownOrMistypedStoredValuesFallBackToDefaults)
{
    prefs->setString("unreadBadgeMode", "both");
    prefs->setString("groupAssistantPlacement", "");
    prefs->setInt("unreadBadgeOverflowMode", 1);
    // Text under a yes/no key is not interpreted, so "no" leaves the default of true in place.
    prefs->setString("showMomentsTab", "no");
    auto display = make();
    EXPECT_EQ(display->unreadBadgeMode(), UnreadBadgeMode::Messages);
    EXPECT_EQ(display->groupAssistantPlacement(), GroupAssistantPlacement::SecondScreen);
    EXPECT_EQ(display->unreadBadgeOverflowMode(), UnreadBadgeOverflowMode::Capped);
    EXPECT_TRUE(display->showMomentsTab());
}

// The value is false already, yet the signal fires. A listener must not take the signal as proof
// that the value differs.
TEST_F(DisplayFixture, SettersNotifyOnAnUnchangedValue)
{
    auto display = make();
    QSignalSpy spy(display.get(), &DisplaySettings::showMemberTagsChanged);
    display->setShowMemberTags(false);
    EXPECT_EQ(spy.count(), 1);
}

// Writing one setting fires its own signal and no other, so a view bound to one setting
// is not re-evaluated for the others.
TEST_F(DisplayFixture, EachSettingNotifiesOnlyItsOwnSignal)
{
    auto display = make();
    const QMetaObject *meta = display->metaObject();
    // Starting at propertyOffset() skips the properties inherited from the base class, and a
    // property added to DisplaySettings later is covered without a change here.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        ASSERT_TRUE(property.hasNotifySignal()) << property.name();
        const QVariant before = property.read(display.get());
        // Picks a value that surely differs: a bool is flipped, and an enum goes from 0 to 1 or
        // from any other value to 0. For example, 2 becomes 0.
        const QVariant after
            = before.typeId() == QMetaType::Bool ? QVariant(!before.toBool()) : QVariant(before.toInt() == 0 ? 1 : 0);
        // The ASSERT inside the lambda leaves only the lambda, so the comparisons below still run
        // after a failed write.
        const QSet<QByteArray> fired = signalsFiredBy(
            display.get(), [&] { ASSERT_TRUE(property.write(display.get(), after)) << property.name(); });
        EXPECT_EQ(fired, QSet<QByteArray>{property.notifySignal().name()}) << property.name();
        // Catches a setter that fires its signal without storing the value.
        EXPECT_NE(property.read(display.get()), before) << property.name();
    }
}

// The bindings are read straight after the setters with no event loop in between, so they have to
// be updated while the setter runs.
TEST_F(DisplayFixture, BoundViewsFollowTheirSetting)
{
    auto display = make();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    // QML re-evaluates a binding when a property it read changes, but it cannot see what a C++
    // method reads. The comma expression therefore reads the overflow mode first, only to make the
    // badge depend on it, and yields the text from the call.
    component.setData(R"(
        import QtQuick
        import Vesk.Theme
        Item {
            property bool channels: DisplaySettings.showChannelsTab
            property string badge: (DisplaySettings.unreadBadgeOverflowMode, DisplaySettings.unreadBadgeText(120))
        })",
                      QUrl(QStringLiteral("qrc:/test/Display.qml")));
    std::unique_ptr<QObject> item(component.create());
    // Stops here if the QML failed to load, since the lines below use the item; the component's
    // error text says why.
    ASSERT_TRUE(item) << component.errorString().toStdString();
    EXPECT_FALSE(item->property("channels").toBool());
    EXPECT_EQ(item->property("badge").toString(), "99+");
    display->setShowChannelsTab(true);
    display->setCapUnreadBadgeAt99(false);
    EXPECT_TRUE(item->property("channels").toBool());
    EXPECT_EQ(item->property("badge").toString(), "120");
}

} // namespace
