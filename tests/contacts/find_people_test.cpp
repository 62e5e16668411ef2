// Find people over the scripted world: people by name and username, public groups and
// channels, the quiet time before a search and the answers it drops.
#include "contacts/find_people_view_model.h"
#include "contacts_fixture.h"

namespace {

class FindPeopleTest : public ContactsTest {
protected:
    FindPeopleViewModel &make()
    {
        find = std::make_unique<FindPeopleViewModel>(client.get());
        watch(find->people());
        watch(find->chats());
        return *find;
    }
    // Types the text and waits until its search has written.
    void search(FindPeopleViewModel &m, const QString &text)
    {
        QSignalSpy results(&m, &FindPeopleViewModel::resultsChanged);
        m.setQuery(text);
        ASSERT_TRUE(waitUntil([&] { return !m.searching() && results.count() > 0; }));
        settle();
    }
    void TearDown() override
    {
        find.reset();
        ContactsTest::TearDown();
    }
    static QList<qint64> ids(const PersonRows *rows) { return rows->ids(); }

    FakeClock clock{FakeClock::Mode::Fast};
    std::unique_ptr<FindPeopleViewModel> find;
};

} // namespace

TEST_F(FindPeopleTest, PeopleAreFoundByNameAndByUsernameOnce)
{
    FindPeopleViewModel &m = make();
    const struct {
        const char *query;
        QList<qint64> found;
        const char *firstSubtitle;
    } cases[] = {
        // A contact by name; "Dana" is also looked up as a username, which nobody has.
        {"Dana", {world::kDana}, "@dana_c"},
        // Not a contact: found by the username alone, and by a link to it.
        {"@faylin", {world::kFay}, "@faylin"},
        {"https://t.me/faylin", {world::kFay}, "@faylin"},
        // Found both ways: listed once, where the contact search put it.
        {"dana_c", {world::kDana}, "@dana_c"},
        // A right-to-left name, twice among the contacts (the second with a number).
        {"محمد", {world::kFirstContactsWorldUser + 4, world::kFirstContactsWorldUser + 28}, nullptr},
        {"nobody_here", {}, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        search(m, QString::fromUtf8(c.query));
        EXPECT_EQ(ids(m.people()), c.found);
        if (c.firstSubtitle) {
            EXPECT_EQ(m.people()->rows().first().subtitle, QLatin1StringView(c.firstSubtitle));
        }
        EXPECT_EQ(m.noResultsKey(), c.found.isEmpty() ? QStringLiteral("addPeopleNoUsersFound") : QString());
    }
    // "@faylin" looked up "faylin"; a name of two letters is never looked up.
    EXPECT_EQ(sent("searchPublicChat").at(1).request.value("username").toString(), "faylin");
    const qsizetype lookups = sent("searchPublicChat").size();
    search(m, QStringLiteral("Da"));
    EXPECT_EQ(sent("searchPublicChat").size(), lookups);
}

TEST_F(FindPeopleTest, GroupsModeFindsPublicGroupsAndChannelsWithTheirKind)
{
    FindPeopleViewModel &m = make();
    m.setMode(1);
    search(m, QStringLiteral("rust"));
    EXPECT_EQ(ids(m.chats()), QList<qint64>{world::kRustChat});
    EXPECT_EQ(m.chats()->rows().first().subtitle, QStringLiteral("linkHandlerGroupLabel"));
    // A channel's username adds the channel in groups mode and nobody in people mode.
    search(m, QStringLiteral("daily_news"));
    EXPECT_TRUE(ids(m.chats()).contains(world::kNewsChat));
    for (const PersonRow &r : m.chats()->rows())
        if (r.id == world::kNewsChat) {
            EXPECT_EQ(r.subtitle, QStringLiteral("tabChannels"));
        }
    QSignalSpy results(&m, &FindPeopleViewModel::resultsChanged);
    m.setMode(0);
    // The switch empties the list and searches at once.
    EXPECT_EQ(m.chats()->count(), 0);
    ASSERT_TRUE(waitUntil([&] { return !m.searching(); }));
    settle();
    EXPECT_EQ(m.people()->count(), 0);
    EXPECT_EQ(m.noResultsKey(), QStringLiteral("addPeopleNoUsersFound"));
}

TEST_F(FindPeopleTest, ABlankQueryShowsTheTilesAndSendsNothing)
{
    FindPeopleViewModel &m = make();
    m.setQuery(QStringLiteral("   "));
    settle();
    EXPECT_TRUE(m.showsOptions());
    EXPECT_TRUE(sent("searchContacts").isEmpty());
}

TEST_F(FindPeopleTest, TypingSearchesOnceAfterTheQuietTimeAndDropsLateAnswers)
{
    FakeClock manual(FakeClock::Mode::Manual);
    FindPeopleViewModel &m = make();
    for (const char *text : {"G", "Gu", "Gus"})
        m.setQuery(QString::fromLatin1(text));
    manual.advance(FindPeopleViewModel::kQuietTime - std::chrono::milliseconds(1));
    settle();
    EXPECT_TRUE(sent("searchContacts").isEmpty());
    manual.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return !m.searching() && m.people()->count() > 0; }));
    ASSERT_EQ(sent("searchContacts").size(), 1);
    EXPECT_EQ(sent("searchContacts").first().request.value("query").toString(), "Gus");

    // An older query whose answer comes after the field changed: its results never show.
    fake.delay(QStringLiteral("searchContacts"), 150);
    QList<QList<qint64>> shown;
    QObject::connect(&m, &FindPeopleViewModel::resultsChanged, [&] { shown << m.people()->ids(); });
    m.setQuery(QStringLiteral("Dana"));
    manual.advance(FindPeopleViewModel::kQuietTime);
    ASSERT_TRUE(waitUntil([&] { return m.searching(); }));
    m.setQuery(QStringLiteral("Eli"));
    manual.advance(FindPeopleViewModel::kQuietTime);
    ASSERT_TRUE(waitUntil([&] { return !m.searching() && m.people()->count() > 0; }));
    settle();
    EXPECT_EQ(ids(m.people()), QList<qint64>{world::kEli});
    for (const QList<qint64> &list : shown)
        EXPECT_FALSE(list.contains(world::kDana));
}
