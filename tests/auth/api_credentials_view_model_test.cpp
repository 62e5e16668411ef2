/*
 * Drives the model behind the API credentials screen through editing, loading, saving and going
 * back. The fixture builds it over an in-memory store and a recorder for prompts, and waits for
 * the first load to end so that loaded values can't overwrite a test's edits. Saving finishes
 * later, so tests watch its signals, the recorded toasts and the stored record. A store that
 * throws on writing supplies the failures.
 */
#include "backup_ui_fixture.h"

#include "auth/api_credentials_config.h"
#include "auth/api_credentials_view_model.h"
#include "platform/preferences.h"
#include "support/test_wait.h"

#include "l10n/app_strings.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// A store whose writes fail.
class FailingPreferences : public MemoryPreferences {
public:
    explicit FailingPreferences(std::string message = "disk full") : m_message(std::move(message)) {}

protected:
    // Only writing is overridden, so loading still succeeds and the failure appears on save. The
    // exception's text is what gets toasted, and an empty text calls for the fallback.
    void writeRaw(const QString &, const QVariant &) override { throw std::runtime_error(m_message); }

private:
    std::string m_message;
};

class ApiCredentialsTest : public testing::Test {
protected:
    // Uses whatever prefs holds at the time of the call, so a test that needs another store must
    // assign it first. A second call replaces the model and leaves references from the first one
    // dangling.
    ApiCredentialsViewModel &model()
    {
        vm = std::make_unique<ApiCredentialsViewModel>();
        vm->setPreferences(prefs);
        vm->setPrompts(&prompts);
        vm->load();
        EXPECT_TRUE(waitUntil([&] { return !vm->loading(); }));
        return *vm;
    }

    std::shared_ptr<Preferences> prefs = std::make_shared<MemoryPreferences>();
    // The model keeps a pointer to this, so it is declared before vm and destroyed after it.
    FakePrompts prompts;
    std::unique_ptr<ApiCredentialsViewModel> vm;
};

} // namespace

TEST_F(ApiCredentialsTest, ValidityFollowsTheSwitchAndBothFields)
{
    ApiCredentialsViewModel &m = model();
    struct Case {
        bool enabled;
        QString id;
        QString hash;
        bool valid;
    };
    // With the switch off any fields are valid. With it on, the hash needs more than spaces and
    // the id must be an int above 0: "0007" passes as 7, while 99999999999 is out of range.
    const Case cases[] = {
        {false, "", "", true},    {false, "0", "   ", true},   {true, "123", "abc", true},
        {true, "123", "", false}, {true, "123", "   ", false}, {true, "0", "abc", false},
        {true, "", "abc", false}, {true, "0007", "abc", true}, {true, "99999999999", "abc", false},
    };
    for (const Case &c : cases) {
        m.setEnabled(c.enabled);
        m.setApiIdText(c.id);
        m.setApiHashText(c.hash);
        EXPECT_EQ(m.valid(), c.valid) << c.enabled << " '" << c.id.toStdString() << "' '" << c.hash.toStdString()
                                      << "'";
    }
}

TEST_F(ApiCredentialsTest, TheIdFieldKeepsOnlyDigits)
{
    ApiCredentialsViewModel &m = model();
    // Only the digits 0 to 9 survive. The Arabic-Indic digit in "٣4" is dropped, although Unicode
    // counts it as a digit, which leaves "4".
    const QList<QPair<QString, QString>> cases{
        {"12a3", "123"}, {" 4 5 ", "45"}, {"٣4", "4"}, {"abc", ""}, {"+1-2", "12"}};
    for (const auto &[typed, kept] : cases) {
        m.setApiIdText(typed);
        EXPECT_EQ(m.apiIdText(), kept) << typed.toStdString();
    }
}

TEST_F(ApiCredentialsTest, LoadShowsTheStoredRecord)
{
    struct Case {
        ApiCredentialsConfig stored;
        QString idText;
    };
    for (const Case &c : {Case{{true, 0, "  hash  "}, ""}, Case{{false, 777, "h"}, "777"}}) {
        prefs = std::make_shared<MemoryPreferences>();
        prefs->setBool("vesk.api_credentials.enabled", c.stored.enabled);
        // An id of 0 is stored as the text "0", yet the field must show it as empty, while 777 is
        // shown as it is.
        prefs->setString("vesk.api_credentials.api_id", c.stored.apiId ? QString::number(c.stored.apiId) : "0");
        prefs->setString("vesk.api_credentials.api_hash", c.stored.apiHash);
        ApiCredentialsViewModel &m = model();
        EXPECT_EQ(m.enabled(), c.stored.enabled);
        EXPECT_EQ(m.apiIdText(), c.idText);
        EXPECT_EQ(m.apiHashText(), c.stored.apiHash) << "shown untrimmed";
    }
}

TEST_F(ApiCredentialsTest, SaveStoresTheFieldsEvenWithTheSwitchOffAndCloses)
{
    ApiCredentialsViewModel &m = model();
    QSignalSpy saved(&m, &ApiCredentialsViewModel::saved);
    QSignalSpy closed(&m, &ApiCredentialsViewModel::closeRequested);
    // The switch is never turned on here, so the fields must be stored although they are not in
    // use.
    m.setApiIdText("42");
    m.setApiHashText("  beef  ");
    m.save();
    ASSERT_TRUE(waitUntil([&] { return closed.size() == 1; }));
    EXPECT_EQ(saved.size(), 1);
    // A finished save closes with true, whereas going back closes with an invalid value, so the
    // receiver can tell the two apart.
    EXPECT_EQ(closed[0][0], QVariant(true));
    const ApiCredentialsConfig stored = ApiCredentialsConfig::fromPrefs(*prefs);
    EXPECT_FALSE(stored.enabled);
    EXPECT_EQ(stored.apiId, 42);
    EXPECT_EQ(stored.apiHash, "beef");
}

TEST_F(ApiCredentialsTest, AnInvalidSaveDoesNothing)
{
    ApiCredentialsViewModel &m = model();
    QSignalSpy closed(&m, &ApiCredentialsViewModel::closeRequested);
    m.setEnabled(true);
    m.setApiIdText("0");
    m.setApiHashText("beef");
    m.save();
    // A refused save sends no signal to wait for. The condition is never true, so the wait runs to
    // its limit and gives an unwanted save time to show up.
    waitUntil([] { return false; }, 30);
    EXPECT_TRUE(closed.isEmpty());
    EXPECT_FALSE(m.saving());
    EXPECT_TRUE(prefs->keys().isEmpty());
}

TEST_F(ApiCredentialsTest, AFailedSaveToastsAndLetsSaveRunAgain)
{
    prefs = std::make_shared<FailingPreferences>();
    ApiCredentialsViewModel &m = model();
    QSignalSpy saved(&m, &ApiCredentialsViewModel::saved);
    QSignalSpy closed(&m, &ApiCredentialsViewModel::closeRequested);
    m.setEnabled(true);
    m.setApiIdText("42");
    m.setApiHashText("beef");
    m.save();
    ASSERT_TRUE(waitUntil([&] { return !prompts.toasts.isEmpty(); }));
    EXPECT_EQ(prompts.toasts, QStringList{"disk full"});
    // Saving has ended, and the fields are still filled in and valid, so the user can try again
    // without typing anything anew.
    EXPECT_FALSE(m.saving());
    EXPECT_TRUE(m.valid());
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_TRUE(closed.isEmpty());
    EXPECT_EQ(m.apiIdText(), "42") << "the edits stay";
}

// A failure without a text of its own toasts the screen's fallback, in the user's language.
TEST_F(ApiCredentialsTest, AFailedSaveWithoutATextToastsTheFallbackInTheUsersLanguage)
{
    const QString previous = AppStrings::defaultLocaleTag();
    AppStrings::setDefaultLocaleTag(QStringLiteral("de_DE"));
    prefs = std::make_shared<FailingPreferences>("");
    ApiCredentialsViewModel &m = model();
    m.setEnabled(true);
    m.setApiIdText("42");
    m.setApiHashText("beef");
    m.save();
    // The outcome is kept and asserted only after the locale is restored. A failed ASSERT leaves
    // the test at once and would otherwise leave German set for the tests that follow.
    const bool toasted = waitUntil([&] { return !prompts.toasts.isEmpty(); });
    AppStrings::setDefaultLocaleTag(previous);
    ASSERT_TRUE(toasted);
    const QString german = AppStrings::tForLocale(QStringLiteral("de"), QStringLiteral("apiCredentialsSaveFailed"));
    EXPECT_EQ(prompts.toasts, QStringList{german});
    // If both languages had the same text, a toast in English would pass unnoticed.
    EXPECT_NE(german, AppStrings::tForLocale(QStringLiteral("en"), QStringLiteral("apiCredentialsSaveFailed")));
    EXPECT_FALSE(m.saving());
}

TEST_F(ApiCredentialsTest, BackClosesWithoutAValueAndKeepsTheStoreAsItWas)
{
    ApiCredentialsViewModel &m = model();
    QSignalSpy closed(&m, &ApiCredentialsViewModel::closeRequested);
    m.setEnabled(true);
    // Closing happens within the call, so no wait is needed. The changed switch must not reach the
    // store, as edits are written only by a save.
    m.back();
    ASSERT_EQ(closed.size(), 1);
    EXPECT_FALSE(closed[0][0].isValid());
    EXPECT_TRUE(prefs->keys().isEmpty());
}
