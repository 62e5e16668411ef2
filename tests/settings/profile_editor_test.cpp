/*
 * Covers the small state objects behind the profile editing pages and the view model that loads
 * and saves the profile. The state objects are driven directly and answer at once. The view model
 * talks to a fake backend, so its tests set the answers first, trigger an action, wait for the
 * visible state to change, and then inspect the recorded requests and toasts. A saved value shows
 * up only after the backend accepts it; a refusal leaves the former value and raises a toast.
 */
#include "account_pages_fixture.h"

#include "settings/accent_colour_picker_state.h"
#include "settings/one_field_editor_state.h"
#include "settings/profile_birthday_state.h"
#include "settings/profile_editor_view_model.h"

#include <QFile>
#include <QImage>
#include <QSignalSpy>

TEST(OneFieldEditorState, AnswerIsTrimmedAndTheLimitCountsUserPerceivedCharacters)
{
    OneFieldEditorState s;
    s.setText(QStringLiteral("  Ada  "));
    EXPECT_EQ(s.answer(), "Ada");
    EXPECT_TRUE(s.clearVisible());
    // Without a maximum length there is nothing to count against, so the counter stays empty.
    EXPECT_TRUE(s.counterText().isEmpty());
    s.clear();
    EXPECT_EQ(s.answer(), "");
    EXPECT_FALSE(s.clearVisible());

    s.setMaxLength(70);
    const QString seventy(70, QLatin1Char('a'));
    s.setText(seventy);
    EXPECT_EQ(s.counterText(), "70/70");
    QSignalSpy refused(&s, &OneFieldEditorState::textChanged);
    s.setText(seventy + QLatin1Char('b'));
    EXPECT_EQ(s.text(), seventy);
    EXPECT_EQ(refused.count(), 1) << "the field is told to take the kept text back";

    // A family emoji (four people joined by zero-width joiners) and a flag are one character each.
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91"
                                             "\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6");
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5");
    // The family is 11 UTF-16 units, the flag 4 and the x 1. Counting units would give 16, while
    // counting grapheme clusters gives 3.
    s.setText(family + flag + QStringLiteral("x"));
    EXPECT_EQ(s.counterText(), "3/70");
    // Lowering the limit trims text already entered. Only the x goes, and the 15 units left are
    // two whole characters.
    s.setMaxLength(2);
    EXPECT_EQ(s.text(), family + flag) << "a lower limit never cuts a character in half";
}

TEST(AccentColourPicker, SaveGivesTheInitialIndexUntilATapAndNoneOnlyWhenOffered)
{
    AccentColourPickerState s;
    // 9 lies outside the seven swatches, 0 to 6, yet it is kept. Saving without a tap therefore
    // does not replace a colour the picker cannot show.
    s.setInitialIndex(9);
    EXPECT_EQ(s.selected(), 9);
    EXPECT_EQ(s.swatches().size(), 7);
    s.select(-1);
    EXPECT_EQ(s.selected(), 9) << "no colour is not offered";
    s.setAllowNone(true);
    // The "none" entry is placed first and carries index -1, so from here a swatch's position in
    // the list is one more than its colour index.
    EXPECT_EQ(s.swatches().size(), 8);
    EXPECT_EQ(s.swatches().first().toMap()["index"].toInt(), -1);
    s.select(-1);
    EXPECT_EQ(s.selected(), -1);
    // 7 is one past the last colour, so the tap is ignored and the earlier choice of none stands.
    s.select(7);
    EXPECT_EQ(s.selected(), -1);
    s.select(3);
    EXPECT_EQ(s.selected(), 3);
    EXPECT_EQ(AccentColourPickerState::colour(3), QColor(0x40, 0xA9, 0x20));
    EXPECT_FALSE(AccentColourPickerState::colour(7).isValid());
    EXPECT_FALSE(AccentColourPickerState::colour(-1).isValid());
}

TEST(ProfileBirthday, DoneNeverGivesADayTheMonthLacks)
{
    struct Case {
        int day, month, year, sentDay;
    };
    // Year 0 means no year was given, and February then allows 29 days. With a year the real
    // calendar applies: 29 February becomes 28 in 2023 but stays 29 in 2024.
    for (const Case c : {Case{31, 4, 0, 30}, Case{30, 2, 0, 29}, Case{29, 2, 0, 29}, Case{29, 2, 2023, 28},
                         Case{29, 2, 2024, 29}, Case{31, 12, 1990, 31}}) {
        ProfileBirthdayState s;
        // Fixing the current year keeps the test independent of the clock. It is set before
        // start(), which checks the given year against the permitted range.
        s.setCurrentYear(2026);
        s.start(c.day, c.month, c.year);
        const QVariantMap r = s.result();
        EXPECT_EQ(r["day"].toInt(), c.sentDay) << c.day << "/" << c.month << "/" << c.year;
        EXPECT_EQ(r["month"].toInt(), c.month);
        EXPECT_EQ(r["year"].toInt(), c.year);
    }
    ProfileBirthdayState s;
    s.setCurrentYear(2026);
    // Both ends count, which makes 127 years, newest first. The "No year" choice is not among
    // them, though it takes index 0 in yearIndex().
    EXPECT_EQ(s.years().size(), 2026 - 1900 + 1);
    EXPECT_EQ(s.years().first().toInt(), 2026);
    // A birthday that was never set arrives as zeros and opens on 1 January.
    s.start(0, 0, 0);
    EXPECT_EQ(s.month(), 1);
    EXPECT_EQ(s.day(), 1);
    // Years outside 1900 .. this year open on "No year".
    for (const int year : {1899, 2027}) {
        s.start(5, 5, year);
        EXPECT_EQ(s.yearIndex(), 0) << year;
    }
    s.start(5, 2, 1990);
    EXPECT_EQ(s.year(), 1990);
    // 1990 is not a leap year, so day 29 is brought down to 28 in the result. Choosing "No year"
    // below raises the month to 29 days again.
    s.setDay(29);
    EXPECT_EQ(s.dayCount(), 28);
    EXPECT_EQ(s.result()["day"].toInt(), 28);
    s.setYearIndex(0);
    EXPECT_EQ(s.dayCount(), 29);
}

TEST(ProfileEditor, NamesSplitAtRunsOfWhiteSpace)
{
    using P = std::pair<QString, QString>;
    // The first word becomes the first name and the remaining words, joined by single spaces, the
    // last name.
    EXPECT_EQ(ProfileEditorViewModel::splitName("  Ada   Lovelace \t King  "), (P{"Ada", "Lovelace King"}));
    EXPECT_EQ(ProfileEditorViewModel::splitName("Ada"), (P{"Ada", ""}));
    EXPECT_EQ(ProfileEditorViewModel::splitName("   "), (P{"", ""}));
}

// Every test starts from the same stored profile, with all save requests accepted. A test that
// needs a refusal or a different profile replaces the answer for that request type before acting.
class ProfileEditorTest : public AccountPagesTest {
protected:
    void SetUp() override
    {
        AccountPagesTest::SetUp();
        fake.answer("getMe",
                    {{"@type", "user"},
                     {"id", 77},
                     {"first_name", "Ada"},
                     {"last_name", "Lovelace"},
                     {"phone_number", "15551234567"},
                     {"accent_color_id", 2},
                     {"usernames", QJsonObject{{"@type", "usernames"}, {"editable_username", "ada"}}}});
        fake.answer("getUserFullInfo",
                    {{"@type", "userFullInfo"},
                     {"bio", QJsonObject{{"@type", "formattedText"}, {"text", "Engines"}}},
                     {"birthdate", QJsonObject{{"@type", "birthdate"}, {"day", 10}, {"month", 12}, {"year", 0}}}});
        for (const char *type : {"setName", "setUsername", "setBio", "setBirthdate", "setAccentColor",
                                 "setProfileAccentColor", "setProfilePhoto"})
            fake.answer(type, tdOk());
    }
    // The reload delay is zero so that reading the profile back after a change does not slow the
    // tests. load() has to raise loading() before it returns, or the wait could end before
    // anything was read. EXPECT is used because a fatal assertion needs a function returning void.
    ProfileEditorViewModel *loaded()
    {
        auto *m = make<ProfileEditorViewModel>();
        m->setReloadDelay(std::chrono::milliseconds(0));
        m->load();
        EXPECT_TRUE(waitUntil([&] { return !m->loading(); }));
        return m;
    }
};

TEST_F(ProfileEditorTest, LoadsTheProfileAndATimedOutReadEndsTheSpinner)
{
    ProfileEditorViewModel *m = loaded();
    EXPECT_EQ(m->displayName(), "Ada Lovelace");
    EXPECT_EQ(m->username(), "ada");
    EXPECT_EQ(m->bio(), "Engines");
    // Without a year the text is month/day; with one it is year/month/day, as in "1990/5/1".
    EXPECT_EQ(m->birthdayText(), "12/10");
    EXPECT_EQ(m->accentColorId(), 2);
    // The fake user has no profile accent colour, which reads as -1 and is painted transparent.
    EXPECT_EQ(m->profileAccentColorId(), -1);
    EXPECT_EQ(m->profileColour(), QColor(Qt::transparent));
    EXPECT_FALSE(m->phoneText().isEmpty());
    // The id comes from the getMe answer, so the full profile can be requested only after that one
    // has arrived.
    EXPECT_EQ(sent("getUserFullInfo").first()["user_id"].toInt(), 77);

    // getMe still answers, so the name is known when the 50 ms limit gives up on the second
    // request.
    fake.neverAnswer("getUserFullInfo");
    auto *silent = make<ProfileEditorViewModel>();
    silent->setTimeLimit(std::chrono::milliseconds(50));
    silent->load();
    ASSERT_TRUE(waitUntil([&] { return !silent->loading(); }));
    EXPECT_EQ(silent->displayName(), "Ada Lovelace") << "what was read stays";
}

TEST_F(ProfileEditorTest, TextEditsAreSentAndARefusalKeepsTheFormerValueWithAToast)
{
    ProfileEditorViewModel *m = loaded();
    m->saveName("  Charles   Babbage  Jr ");
    ASSERT_TRUE(waitUntil([&] { return m->displayName() == "Charles Babbage Jr"; }));
    EXPECT_EQ(sent("setName").last()["first_name"].toString(), "Charles");
    EXPECT_EQ(sent("setName").last()["last_name"].toString(), "Babbage Jr");
    // A blank name is dropped without a request, whereas an empty bio is a valid value that clears
    // the text. Waiting for the bio gives a wrongly sent name time to appear in the count.
    m->saveName("   ");
    m->saveBio("");
    ASSERT_TRUE(waitUntil([&] { return m->bio().isEmpty(); }));
    EXPECT_EQ(count("setName"), 1) << "an empty name is not sent";
    EXPECT_EQ(sent("setBio").last()["bio"].toString(), "");

    m->saveUsername("");
    ASSERT_TRUE(waitUntil([&] { return m->username().isEmpty(); }));
    EXPECT_EQ(sent("setUsername").last()["username"].toString(), "");

    // An occupied username has its own message; other errors get the general one.
    fake.answer("setUsername", tdError("USERNAME_OCCUPIED"));
    fake.answer("setName", tdError());
    m->saveUsername("taken");
    m->saveName("Someone Else");
    ASSERT_TRUE(waitUntil([&] { return prompts.toasts.size() == 2; }));
    EXPECT_EQ(prompts.toasts, (QStringList{"editProfileUsernameUnavailable", "editProfileSaveFailed"}));
    // The kept username is the empty one accepted above, not the "ada" that was loaded.
    EXPECT_EQ(m->username(), "");
    EXPECT_EQ(m->displayName(), "Charles Babbage Jr");
}

TEST_F(ProfileEditorTest, BirthdaysAreSentWithYearZeroClearedWithNullAndBadDatesNever)
{
    ProfileEditorViewModel *m = loaded();
    m->saveBirthday(30, 4, 0);
    ASSERT_TRUE(waitUntil([&] { return m->birthMonth() == 4; }));
    EXPECT_EQ(sent("setBirthdate").last()["birthdate"].toObject(),
              (QJsonObject{{"@type", "birthdate"}, {"day", 30}, {"month", 4}, {"year", 0}}));
    EXPECT_EQ(m->birthdayText(), "4/30");
    m->saveBirthday(1, 5, 1990);
    ASSERT_TRUE(waitUntil([&] { return m->birthYear() == 1990; }));
    EXPECT_EQ(m->birthdayText(), "1990/5/1");

    // ProfileBirthdayState lowers an impossible day, but the view model refuses it. It does so
    // before sending anything, so the toasts can be checked without waiting.
    m->saveBirthday(29, 2, 2023);
    m->saveBirthday(31, 4, 0);
    EXPECT_EQ(count("setBirthdate"), 2);
    EXPECT_EQ(prompts.toasts, (QStringList{"editProfileSaveFailed", "editProfileSaveFailed"}));

    m->clearBirthday();
    ASSERT_TRUE(waitUntil([&] { return m->birthDay() == 0; }));
    EXPECT_TRUE(sent("setBirthdate").last()["birthdate"].isNull());
    EXPECT_EQ(m->birthdayText(), "Tap to set");

    fake.answer("setBirthdate", tdError());
    m->saveBirthday(2, 3, 0);
    // The list still holds the two toasts from the refused dates, so this refusal makes the third.
    ASSERT_TRUE(waitUntil([&] { return prompts.toasts.size() == 3; }));
    EXPECT_EQ(m->birthDay(), 0);
}

TEST_F(ProfileEditorTest, ColoursAreSentOnlyWhenTheyChange)
{
    ProfileEditorViewModel *m = loaded();
    // 2 is already the name colour, -1 is not accepted as a name colour, and the profile colour is
    // already -1. Only the 5 and the 3 below lead to requests.
    m->saveNameColor(2);
    m->saveNameColor(-1);
    m->saveProfileColor(-1);
    m->saveNameColor(5);
    m->saveProfileColor(3);
    ASSERT_TRUE(waitUntil([&] { return m->accentColorId() == 5 && m->profileAccentColorId() == 3; }));
    ASSERT_EQ(count("setAccentColor"), 1);
    EXPECT_EQ(sent("setAccentColor").first()["accent_color_id"].toInt(), 5);
    ASSERT_EQ(count("setProfileAccentColor"), 1);
    EXPECT_EQ(m->profileColour(), QColor(0x40, 0xA9, 0x20));

    fake.answer("setProfileAccentColor", tdError());
    // With colour 3 saved, -1 is now a real change and is sent. The refusal then leaves 3 in
    // place.
    m->saveProfileColor(-1);
    ASSERT_TRUE(waitUntil([&] { return !prompts.toasts.isEmpty(); }));
    EXPECT_EQ(sent("setProfileAccentColor").last()["profile_accent_color_id"].toInt(), -1);
    EXPECT_EQ(m->profileAccentColorId(), 3);
}

TEST_F(ProfileEditorTest, AnAvatarFileIsUploadedThenReadBackAndBadFilesOrRefusalsSaySo)
{
    ProfileEditorViewModel *m = loaded();
    const QString empty = dir.filePath("empty.png");
    // The temporary QFile creates a zero-byte file and closes it at the end of the statement.
    QFile(empty).open(QIODevice::WriteOnly);
    m->setAvatar(QUrl::fromLocalFile(empty), false);
    m->setAvatar(QUrl::fromLocalFile(dir.filePath("missing.png")), false);
    EXPECT_EQ(prompts.toasts, (QStringList{"editProfileInvalidAvatarFile", "editProfileInvalidAvatarFile"}));
    EXPECT_EQ(count("setProfilePhoto"), 0);

    const QString still = dir.filePath("still.png");
    QImage(32, 32, QImage::Format_RGB32).save(still);
    // This has to be in place before setAvatar(), because the profile is read again after the
    // upload. The small picture's id, 901, is the one photoFileId() reports.
    fake.answer("getMe",
                {{"@type", "user"},
                 {"id", 77},
                 {"first_name", "Ada"},
                 {"profile_photo",
                  QJsonObject{{"@type", "profilePhoto"},
                              {"id", "5"},
                              {"small", QJsonObject{{"@type", "file"}, {"id", 901}}},
                              {"big", QJsonObject{{"@type", "file"}, {"id", 902}}}}}});
    m->setAvatar(QUrl::fromLocalFile(still), false);
    ASSERT_TRUE(waitUntil([&] { return m->photoFileId() == 901; }));
    const QJsonObject photo = sent("setProfilePhoto").first()["photo"].toObject();
    EXPECT_EQ(photo["@type"].toString(), "inputChatPhotoStatic");
    EXPECT_EQ(photo["photo"].toObject()["path"].toString(), still);
    EXPECT_EQ(prompts.toasts.last(), "editProfileAvatarUpdated");

    const QString clip = dir.filePath("clip.mp4");
    QFile file(clip);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // These bytes are not a video, but being non-empty is enough to pass the local check. The
    // refusal therefore comes from the backend.
    file.write("not empty");
    file.close();
    fake.answer("setProfilePhoto", tdError("PHOTO_INVALID"));
    m->setAvatar(QUrl::fromLocalFile(clip), true);
    // uploading() is also false before an upload starts, so the request count shows that the
    // second one really went out.
    ASSERT_TRUE(waitUntil([&] { return !m->uploading() && count("setProfilePhoto") == 2; }));
    ASSERT_TRUE(waitUntil([&] { return prompts.toasts.last().contains("PHOTO_INVALID"); }));
    EXPECT_EQ(sent("setProfilePhoto").last()["photo"].toObject()["@type"].toString(), "inputChatPhotoAnimation");
    EXPECT_EQ(m->photoFileId(), 901);
}

// A picture within the limit is used in place and its own path returned. A wider one is written to
// a new file with its proportions kept: 2560 x 1000 is halved to 1280 x 500. An unreadable source
// gives an empty path.
TEST(ProfileEditor, WidePicturesReachTheEditorAtMost1280PixelsWide)
{
    QTemporaryDir dir;
    const QString narrow = dir.filePath("narrow.png");
    const QString wide = dir.filePath("wide.png");
    QImage(600, 400, QImage::Format_RGB32).save(narrow);
    QImage(2560, 1000, QImage::Format_RGB32).save(wide);
    EXPECT_EQ(ProfileEditorViewModel::scaledPicture(narrow, dir.path()), narrow);
    const QString scaled = ProfileEditorViewModel::scaledPicture(wide, dir.path());
    ASSERT_FALSE(scaled.isEmpty());
    EXPECT_NE(scaled, wide);
    EXPECT_EQ(QImage(scaled).size(), QSize(1280, 500));
    EXPECT_TRUE(ProfileEditorViewModel::scaledPicture(dir.filePath("none.png"), dir.path()).isEmpty());
}
