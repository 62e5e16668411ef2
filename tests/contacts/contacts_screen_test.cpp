// The contacts tab, find people and the creation pages offscreen over the scripted world:
// what each segment shows, where taps lead, and screenshots in both themes at two sizes.
#include "chat/info/chat_info_fixture.h"
#include "components/client_context.h"
#include "contacts/create_channel_view_model.h"
#include "contacts/find_people_view_model.h"
#include "contacts_fixture.h"
#include "l10n/app_strings.h"
#include "support/quick_view.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"

namespace {

const QString kShots = QStringLiteral("contacts");

// Adds the theme, the display settings and a QuickView to the contacts fixture. The model under
// test is the one the shown page holds in its model property; the fixture's own contacts pointer
// is left unset in these tests.
class ContactsScreenTest : public ContactsTest {
protected:
    void SetUp() override
    {
        ContactsTest::SetUp();
        // Written before ThemeController is constructed over the same prefs, so the setting is
        // already there whenever the controller reads it.
        prefs->setString(QStringLiteral("appearanceMode"), QStringLiteral("light"));
        theme = std::make_unique<ThemeController>(prefs);
        display = std::make_unique<DisplaySettings>(prefs);
        view = std::make_unique<QuickView>();
        // Installed before a page is loaded, because the pages are created from a line of QML that
        // names no client.
        ClientContext::install(*view->engine(), client.get());
    }
    void TearDown() override
    {
        // The view goes first, because its page and the page's model work over the client that the
        // base teardown deals with next. The display settings and the theme outlive both.
        view.reset();
        ContactsTest::TearDown();
        display.reset();
        theme.reset();
    }

    // Loads the tab and returns its root item, or null when the QML gives none. It takes the
    // page's own model and waits until contacts and chat prefetch are done. The wait tests the
    // pointer first, so a missing model ends in a failed expectation and not in a null
    // dereference.
    QQuickItem *showTab(QSize size = {800, 600})
    {
        QQuickItem *tab = view->showQml("import QtQuick\nimport Vesk.Contacts\nContactsView {}", {}, size);
        if (!tab)
            return nullptr;
        model = qvariant_cast<ContactsViewModel *>(tab->property("model"));
        EXPECT_TRUE(model);
        EXPECT_TRUE(waitUntil([&] { return model && !model->loadingContacts() && model->chatsPrefetched(); }));
        settle();
        return tab;
    }
    // Reads the titles from the row items in the view and not from the model, so a test can tell
    // when the screen has followed a change of segment.
    QStringList shownTitles() const
    {
        QStringList out;
        for (QQuickItem *row : view->findAll("personRowTitle"))
            out << row->property("text").toString();
        return out;
    }

    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<DisplaySettings> display;
    std::unique_ptr<QuickView> view;
    // Belongs to the shown page and is taken anew by each showTab call; it must not be used once
    // the view is gone.
    ContactsViewModel *model = nullptr;
};

} // namespace

TEST_F(ContactsScreenTest, EachSegmentShowsItsRowsAndTapsLeadOn)
{
    QQuickItem *tab = showTab();
    ASSERT_TRUE(tab);
    // The expected titles come from the loaded model, so each of the four lists needs at least one
    // row for first() to be valid.
    const struct {
        int segment;
        const char *shot;
        QString firstTitle;
    } cases[] = {
        {0, "friends", model->contacts()->rows().first().name},
        {1, "groups", model->groups()->rows().first().name},
        {2, "channels", model->channels()->rows().first().name},
        {3, "bots", model->bots()->rows().first().name},
    };
    // Every segment's label shows whole in the 800 px window.
    const QList<QQuickItem *> labels = view->findAll("contactsSegmentLabel");
    // With no labels found, the loop below would pass without checking anything, so the count is
    // asserted first.
    ASSERT_EQ(labels.size(), 4);
    for (QQuickItem *label : labels)
        EXPECT_FALSE(label->property("truncated").toBool()) << label->property("text").toString().toStdString();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shot);
        QQuickItem *segment = view->find(qPrintable(QStringLiteral("contactsSegment%1").arg(c.segment)), true);
        ASSERT_TRUE(segment);
        view->click(segment);
        // The model's segment and the rows on screen are awaited separately. The emptiness check
        // in the second wait keeps first() off an empty list while the rows are being replaced.
        ASSERT_TRUE(waitUntil([&] { return model->segment() == c.segment; }));
        ASSERT_TRUE(waitUntil([&] { return !shownTitles().isEmpty() && shownTitles().first() == c.firstTitle; }));
        EXPECT_FALSE(view->find("contactsStateCard", true));
        view->shotBoth(kShots, QStringLiteral("tab-%1-800x600").arg(QLatin1StringView(c.shot)), *theme);
    }
    // The bots' second line is their label's text.
    bool labelled = false;
    // One matching line is enough. The bots segment was the last in the table, so its rows are the
    // ones on screen here.
    for (QQuickItem *line : view->findAll("personRowSubtitle"))
        labelled = labelled || line->property("text").toString() == AppStrings::t(QStringLiteral("chatsSearchBots"));
    EXPECT_TRUE(labelled);

    // A bot opens its profile, a group its chat, the add button find people.
    auto profile = quicktest::spyOn(tab, "openProfile(QVariant,QString)");
    auto chat = quicktest::spyOn(tab, "openChat(QVariant,QString)");
    auto findPeople = quicktest::spyOn(tab, "findPeople()");
    // Still the bots segment, so the first row is a bot and the tap has to end in openProfile,
    // with the bot's id as the first argument.
    view->click(view->findAll("contactsRow").first());
    ASSERT_EQ(profile->count(), 1);
    EXPECT_EQ(profile->first().at(0).toLongLong(), model->bots()->rows().first().id);
    view->click(view->find("contactsSegment1", true));
    ASSERT_TRUE(waitUntil([&] { return model->segment() == 1; }));
    // The segment in the model can be ahead of the rows on screen. Without settling, the next tap
    // could still land on a bot's row.
    settle();
    view->click(view->findAll("contactsRow").first());
    ASSERT_EQ(chat->count(), 1);
    EXPECT_EQ(chat->first().at(0).toLongLong(), model->groups()->rows().first().id);
    view->click(view->find("contactsAddButton", true));
    EXPECT_EQ(findPeople->count(), 1);
    // The search pill is decoration.
    view->click(view->find("contactsSearchPill", true));
    // Each spy holds one signal by now, 1 + 1 + 1 = 3. A tap on the pill that emitted one of the
    // three signals would make the sum 4.
    EXPECT_EQ(profile->count() + chat->count() + findPeople->count(), 3);

    view->resize({1920, 1080});
    view->click(view->find("contactsSegment0", true));
    view->shotBoth(kShots, QStringLiteral("tab-friends-1920x1080"), *theme);
}

TEST_F(ContactsScreenTest, TheDecoyShowsOnlyEmptyStates)
{
    ASSERT_TRUE(showTab());
    // The reader is set after the page has loaded its rows, so the page has to drop what it
    // already shows and not merely start empty.
    model->setDecoyReader([] { return true; });
    settle();
    EXPECT_TRUE(view->findAll("contactsRow").isEmpty());
    ASSERT_TRUE(view->find("contactsEmptyState", true));
    EXPECT_EQ(view->find("contactsEmptyState", true)->property("message").toString(),
              AppStrings::t(QStringLiteral("contactsNoContacts")));
    EXPECT_FALSE(view->find("contactsSpinner", true));
}

TEST_F(ContactsScreenTest, FindPeopleAndTheCreationPagesShowTheirParts)
{
    FakeClock clock(FakeClock::Mode::Fast);
    for (QSize size : {QSize(800, 600), QSize(1920, 1080)}) {
        // Gives each size its own set of shots: at 800 by 600 the suffix is "-800x600" and the
        // first shot is named "find-options-800x600".
        const QString suffix = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
        QQuickItem *find = view->showQml("import QtQuick\nimport Vesk.Contacts\nFindPeopleView {}", {}, size);
        ASSERT_TRUE(find);
        EXPECT_TRUE(view->find("findPeopleOptions", true));
        view->shotBoth(kShots, QStringLiteral("find-options") + suffix, *theme);
        // The tiles lead to the creation pages.
        auto createGroup = quicktest::spyOn(find, "createGroup()");
        // The spies only record the signals and nothing here navigates, so the page stays in place
        // and both tiles can be tapped in turn, tile 0 for a group and tile 1 for a channel.
        auto createChannel = quicktest::spyOn(find, "createChannel()");
        view->click(view->find("findPeopleTile0", true));
        view->click(view->find("findPeopleTile1", true));
        EXPECT_EQ(createGroup->count(), 1);
        EXPECT_EQ(createChannel->count(), 1);
        auto *vm = qvariant_cast<FindPeopleViewModel *>(find->property("model"));
        ASSERT_TRUE(vm);
        vm->setQuery(QStringLiteral("a"));
        // An idle model alone would not prove that the search has run, so at least one person must
        // be listed too.
        ASSERT_TRUE(waitUntil([&] { return !vm->searching() && vm->people()->count() > 0; }));
        settle();
        EXPECT_FALSE(view->findAll("findPeopleRow").isEmpty());
        view->shotBoth(kShots, QStringLiteral("find-people") + suffix, *theme);

        QQuickItem *group = view->showQml("import QtQuick\nimport Vesk.Contacts\nCreateGroupView {}", {}, size);
        ASSERT_TRUE(group);
        // Members go in through the meta-object as maps with userId and name. The call's own
        // result is not looked at; the count of two member rows below shows whether it arrived.
        // The Hebrew name puts right-to-left text into the shots.
        QMetaObject::invokeMethod(qvariant_cast<QObject *>(group->property("model")), "setMembers",
                                  Q_ARG(QVariantList,
                                        (QVariantList{QVariantMap{{"userId", world::kDana}, {"name", "Dana Cole"}},
                                                      QVariantMap{{"userId", world::kEli}, {"name", "דוד כהן"}}})));
        settle();
        EXPECT_EQ(view->findAll("createGroupMember").size(), 2);
        view->shotBoth(kShots, QStringLiteral("create-group") + suffix, *theme);

        QQuickItem *channel = view->showQml("import QtQuick\nimport Vesk.Contacts\nCreateChannelView {}", {}, size);
        ASSERT_TRUE(channel);
        view->shotBoth(kShots, QStringLiteral("create-channel-details") + suffix, *theme);
        auto *wizard = qvariant_cast<CreateChannelViewModel *>(channel->property("model"));
        wizard->setName(QStringLiteral("Morning news"));
        wizard->createChannel();
        // Reaching step 1 does not by itself prove that the link is there, so both are awaited
        // before the invite section is looked for.
        ASSERT_TRUE(waitUntil([&] { return wizard->step() == 1 && !wizard->inviteLink().isEmpty(); }));
        settle();
        EXPECT_TRUE(view->find("createChannelInviteSection", true));
        view->shotBoth(kShots, QStringLiteral("create-channel-type") + suffix, *theme);
    }
}
