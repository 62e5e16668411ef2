// The contact picker over the scripted world: the contacts it lists and in what order, the
// ticks and Done's label, the lock while Done runs, and lookups that fail or never answer.
#include "chat_info_fixture.h"

#include "chat/info/contact_picker_model.h"
#include "l10n/app_strings.h"
#include "support/test_gate.h"
#include "tdlib/account_session.h"

#include <stdexcept>

namespace {

// Keeps the picker's order, so a comparison covers both which contacts are listed and how they are
// sorted.
QStringList namesOf(const ContactPickerModel &picker)
{
    QStringList names;
    for (const Contact &c : picker.contacts())
        names << c.name;
    return names;
}

QList<qint64> idsOf(const QList<Contact> &contacts)
{
    QList<qint64> ids;
    for (const Contact &c : contacts)
        ids << c.userId;
    return ids;
}

} // namespace

// Creating and loading are separate steps, because settings such as the excluded users have to be
// in place before the contacts arrive.
class ContactPickerTest : public ChatInfoTest {
protected:
    // The tester watches the picker and the picker was built from the base fixture's client, so
    // they are destroyed in that order before the base class tears down.
    void TearDown() override
    {
        pickerTester.reset();
        picker.reset();
        ChatInfoTest::TearDown();
    }

    // Creates the picker without loading it. The assignment would delete an earlier picker under
    // its tester, so a test that wants a second one resets the tester and then the picker first.
    ContactPickerModel &makePicker()
    {
        picker = std::make_unique<ContactPickerModel>(client.get());
        pickerTester = std::make_unique<QAbstractItemModelTester>(
            picker.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return *picker;
    }

    // Loads the picker a test has already set up, and makes one only if there is none. Settings
    // made before this call are therefore kept.
    ContactPickerModel &loadPicker()
    {
        ContactPickerModel &p = picker ? *picker : makePicker();
        p.load();
        EXPECT_TRUE(waitUntil([&] { return !p.loading(); }));
        return p;
    }

    // Works on the loaded contacts, so it needs loadPicker() first. An unknown name fails the test
    // and gives 0.
    qint64 idOf(const QString &name) const
    {
        for (const Contact &c : picker->contacts())
            if (c.name == name)
                return c.userId;
        ADD_FAILURE() << "no contact " << name.toStdString();
        return 0;
    }

    std::unique_ptr<ContactPickerModel> picker;
    std::unique_ptr<QAbstractItemModelTester> pickerTester;
};

TEST_F(ContactPickerTest, ListsContactsByNameAndLabelsDoneByTheTicks)
{
    ContactPickerModel &p = makePicker();
    // Eli is a contact in this world but must be missing from the ten names below.
    p.setExcludedUserIds({world::kEli});
    p.setDoneLabel("createGroupNext");
    loadPicker();
    EXPECT_EQ(namesOf(p),
              (QStringList{"Bea Moss", "Dana Cole", "Gus Ortiz", "Mia Stone", "Olga Petrova", "Quinn Hale", "Sam Wu",
                           "Uma Roy", "Wes Adler", "Zoe Hart"}));
    // TDLib sent the contacts with the list: nothing is looked up.
    EXPECT_TRUE(sent("getUser").isEmpty());

    QSignalSpy done(&p, &ContactPickerModel::doneRequested);
    // With nothing ticked the caller's own label is shown. As soon as there are ticks, the text
    // with the count takes its place.
    EXPECT_EQ(p.doneText(), AppStrings::t("createGroupNext"));
    EXPECT_FALSE(p.canSubmit());
    // Done with no ticks must do nothing, even when called directly and not through a disabled
    // button.
    p.submitPicked();
    EXPECT_EQ(done.count(), 0);

    for (const char *name : {"Zoe Hart", "Dana Cole", "Mia Stone"})
        p.toggle(idOf(name));
    EXPECT_EQ(p.selectedCount(), 3);
    EXPECT_EQ(p.doneText(), AppStrings::t("addMembersDoneWithCount", {{"value1", "3"}}));
    EXPECT_TRUE(p.canSubmit());
    // Zoe Hart is last by name and so sits in the last row.
    const QModelIndex zoe = p.index(int(p.contacts().size()) - 1);
    EXPECT_TRUE(p.data(zoe, ContactPickerModel::SelectedRole).toBool());

    // Ticked again: unticked.
    p.toggle(idOf("Zoe Hart"));
    p.toggle(idOf("Zoe Hart"));
    // The ticks go from 3 to 2 and back to 3 for Zoe, then to 2 for Dana, leaving Zoe and Mia.
    p.toggle(idOf("Dana Cole"));
    EXPECT_EQ(p.selectedCount(), 2);
    EXPECT_FALSE(p.isSelected(idOf("Dana Cole")));
    p.toggle(idOf("Zoe Hart"));
    p.toggle(idOf("Mia Stone"));
    EXPECT_EQ(p.selectedCount(), 0);
    p.setDoneLabel({});
    EXPECT_EQ(p.doneText(), AppStrings::t("addMembersDone"));
}

TEST_F(ContactPickerTest, KeepsTheFirst300SortedAndASilentLookupHoldsUpNoOther)
{
    // 350 contacts TDLib has not sent: every seventh lookup fails, one never answers.
    QJsonArray ids;
    for (int i = 0; i < 350; ++i)
        ids.append(600000 + i);
    fake.answer("getContacts", QJsonObject{{"@type", "users"}, {"total_count", 350}, {"user_ids", ids}});
    const qint64 silent = 600005;
    // An empty optional means no answer is ever sent, while tdError() answers with a failure. The
    // picker has to cope with both at once.
    fake.respond("getUser", [&](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        const qint64 id = r.value("user_id").toInteger();
        // Has to be tested before the division by seven: 600005 is itself a multiple of 7, so the
        // other order would answer it with an error and no lookup would stay silent.
        if (id == silent)
            return std::nullopt;
        if (id % 7 == 0)
            return tdError(400, "User not found");
        QJsonObject user = fake.world().user(world::kIvy);
        user.insert("id", id);
        // Names that differ in case: "alice" sorts before "Bob".
        user.insert("first_name", QString(id % 2 ? "bob" : "Alice"));
        user.insert("last_name", QString::number(id));
        return user;
    });
    ContactPickerModel &p = makePicker();
    p.load();
    // From 600000 to 600299 there are 43 multiples of 7, the silent id among them, so 300 - 43 =
    // 257 rows are expected.
    int expected = 0;
    for (int i = 0; i < 300; ++i)
        if (600000 + i != silent && (600000 + i) % 7 != 0)
            ++expected;
    // Waits for the rows and not for the end of loading, since the one lookup without an answer
    // may keep the picker loading while the others are already listed.
    ASSERT_TRUE(waitUntil([&] { return p.rowCount() == expected; })) << p.rowCount();
    settle();
    EXPECT_EQ(p.rowCount(), expected);
    const QStringList names = namesOf(p);
    QStringList sorted = names;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    EXPECT_EQ(names, sorted);
    EXPECT_TRUE(names.first().startsWith("Alice"));
    EXPECT_TRUE(names.last().startsWith("bob"));
    // Only the first 300 were asked for.
    const QList<FakeTdRequest> asked = sent("getUser");
    EXPECT_EQ(asked.size(), 300);
    // The ids start at 600000, so the first 300 end at 600299.
    for (const FakeTdRequest &r : asked)
        EXPECT_LT(r.request.value("user_id").toInteger(), 600300);
}

TEST_F(ContactPickerTest, DoneGetsThePickedInListOrderAndLocksThePicker)
{
    ContactPickerModel &p = makePicker();
    p.setShowSkip(true);
    Gate gate;
    QList<QList<qint64>> calls;
    bool fail = false;
    // A coroutine lambda reads its captures through the stored closure, so the action may be
    // replaced only after its last run has ended. The gate keeps the first run open, which gives
    // the test time to try the locked picker.
    p.setDoneAction([&](QList<Contact> contacts) -> QCoro::Task<> {
        // Recorded before the wait, so the call is visible as soon as submitPicked() returns.
        calls << idsOf(contacts);
        co_await gate.wait();
        if (fail)
            throw std::runtime_error("refused");
    });
    loadPicker();
    for (const char *name : {"Gus Ortiz", "Bea Moss", "Dana Cole"})
        p.toggle(idOf(name));
    const QList<qint64> byName{idOf("Bea Moss"), idOf("Dana Cole"), idOf("Gus Ortiz")};

    QSignalSpy skipped(&p, &ContactPickerModel::skipRequested);
    p.submitPicked();
    ASSERT_EQ(calls, QList<QList<qint64>>{byName});
    EXPECT_TRUE(p.submitting());
    // Locked: ticks, Done and Skip do nothing.
    p.toggle(idOf("Eli Brooks"));
    p.submitPicked();
    p.skip();
    EXPECT_FALSE(p.canSubmit());
    EXPECT_EQ(p.selectedCount(), 3);
    EXPECT_EQ(calls.size(), 1);
    EXPECT_EQ(skipped.count(), 0);
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return !p.submitting(); }));
    // A successful Done does not clear the ticks by itself.
    EXPECT_EQ(p.selectedCount(), 3);
    p.skip();
    EXPECT_EQ(skipped.count(), 1);

    // A failure reaches whoever submitted; the picker is usable again with its ticks.
    fail = true;
    gate.release();
    // submitAsync() hands the exception to the one who awaits it, and the lock must be lifted on
    // that path too. `fail` is read after the gate, so it only has to be set before the action
    // gets past it.
    EXPECT_THROW(awaitTask(p.submitAsync()), std::runtime_error);
    EXPECT_FALSE(p.submitting());
    EXPECT_TRUE(p.canSubmit());
    EXPECT_EQ(p.picked().size(), 3);

    // Without an action Done asks its caller, and stays locked until told.
    p.setDoneAction({});
    QSignalSpy asked(&p, &ContactPickerModel::doneRequested);
    p.submitPicked();
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.first().first().toList().size(), 3);
    EXPECT_TRUE(p.submitting());
    // With no action to wait for, the picker cannot know when the work is over. It stays locked
    // until the receiver of doneRequested calls this.
    p.finishSubmit();
    EXPECT_TRUE(p.canSubmit());
}

TEST_F(ContactPickerTest, AFailedOrSilentContactListEndsEmpty)
{
    // The error must also end the loading state, or the wait inside loadPicker() would fail.
    fake.answer("getContacts", tdError(500, "Internal error"));
    ContactPickerModel &failed = loadPicker();
    EXPECT_EQ(failed.rowCount(), 0);
    EXPECT_FALSE(failed.canSubmit());

    // TDLib never answers: the time limit ends the wait.
    Clock::setShared(&ManualClock::instance());
    fake.neverAnswer("getContacts");
    // The tester goes first, then its picker. After this the reference `failed` is no longer
    // valid.
    pickerTester.reset();
    picker.reset();
    ContactPickerModel &silent = makePicker();
    silent.load();
    settle();
    EXPECT_TRUE(silent.loading());
    // Nothing but the manual clock moves here, and the picker was still loading just before, so it
    // is the time limit that ends the wait.
    ManualClock::instance().advance(AccountSession::kLookupLimit);
    EXPECT_TRUE(waitUntil([&] { return !silent.loading(); }));
    EXPECT_EQ(silent.rowCount(), 0);
}
