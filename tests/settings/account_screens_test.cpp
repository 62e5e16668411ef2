/*
 * Works the settings shell with real clicks and key presses, then checks both what is visible and
 * what TDLib was sent. SetUp scripts one account; showShell loads the shell, and open needs it,
 * since it calls into the shell to bring up a page. Items are found by object name, so the names
 * in these tests have to match those in the QML. Waiting for the view to settle between steps
 * keeps clicks and pictures from catching a page in motion.
 */
#include "account_pages_fixture.h"

#include "components/client_context.h"
#include "settings/settings_split_state.h"
#include "support/qml_warning_guard.h"
#include "support/quick_settle.h"
#include "support/quick_view.h"

#include <QTest>

// The pages in the settings shell, as the user sees and works them.
class AccountScreensTest : public AccountPagesTest {
protected:
    void SetUp() override
    {
        AccountPagesTest::SetUp();
        // Comes after the base SetUp, which makes the client, and before showShell loads the pages
        // that use it.
        ClientContext::install(*view->engine(), client.get());
        fake.answer("getMe",
                    {{"@type", "user"},
                     {"id", 77},
                     {"first_name", "Ada"},
                     {"last_name", "Lovelace"},
                     {"phone_number", "15551234567"},
                     {"accent_color_id", 2},
                     {"profile_accent_color_id", 4},
                     {"usernames", QJsonObject{{"@type", "usernames"}, {"editable_username", "ada"}}}});
        fake.answer("getUserFullInfo",
                    {{"@type", "userFullInfo"},
                     {"bio", QJsonObject{{"@type", "formattedText"}, {"text", "Notes on the analytical engine"}}},
                     {"birthdate", QJsonObject{{"@type", "birthdate"}, {"day", 10}, {"month", 12}, {"year", 1990}}}});
        QJsonArray sessions;
        for (const auto &[id, current, app, place] :
             {std::tuple{1, true, "Vesk", "Linux · London"}, std::tuple{2, false, "Desktop", "PC · Windows · Paris"},
              std::tuple{3, false, "", "iOS"}}) {
            // The platform field carries the whole subtitle here, with device and location left
            // out. The text contains "·", which needs fromUtf8 rather than fromLatin1.
            sessions << QJsonObject{{"@type", "session"},
                                    {"id", QString::number(id)},
                                    {"is_current", current},
                                    {"application_name", QString::fromUtf8(app)},
                                    {"platform", QString::fromUtf8(place)}};
        }
        fake.answer("getActiveSessions", {{"@type", "sessions"}, {"sessions", sessions}});
        // Ignores offset and limit, as three users fit on one page, and builds the answer from
        // blocked each time so that an unblock shows in the next read.
        fake.respond("getBlockedMessageSenders", [this](int, const QJsonObject &) -> std::optional<QJsonObject> {
            QJsonArray senders;
            for (const qint64 id : blocked)
                senders << QJsonObject{{"@type", "messageSenderUser"}, {"user_id", id}};
            return QJsonObject{{"@type", "messageSenders"}, {"total_count", int(senders.size())}, {"senders", senders}};
        });
        fake.respond("getUser", [](int, const QJsonObject &r) -> std::optional<QJsonObject> {
            const qint64 id = r["user_id"].toInteger();
            return QJsonObject{{"@type", "user"}, {"id", id}, {"first_name", QStringLiteral("Blocked %1").arg(id)}};
        });
        fake.respond("setMessageSenderBlockList", [this](int, const QJsonObject &r) -> std::optional<QJsonObject> {
            blocked.removeAll(r["sender_id"].toObject()["user_id"].toInteger());
            return tdOk();
        });
        fake.answer(
            "getScopeNotificationSettings",
            {{"@type", "scopeNotificationSettings"}, {"mute_for", 0}, {"sound_id", "-1"}, {"show_preview", true}});
        // One day, which the auto-delete page shows as choice1.
        fake.answer("getDefaultMessageAutoDeleteTime", {{"@type", "messageAutoDeleteTime"}, {"time", 86400}});
        for (const char *type :
             {"setName", "setAccentColor", "setScopeNotificationSettings", "setDefaultMessageAutoDeleteTime"})
            fake.answer(type, tdOk());
    }
    void TearDown() override
    {
        // Taken out of the engine while the client still exists, because the base TearDown
        // destroys it and the engine must not be left with a pointer to it.
        ClientContext::install(*view->engine(), nullptr);
        AccountPagesTest::TearDown();
    }

    void showShell(QSize size)
    {
        // ToastHost comes after the StackView so that toasts are drawn above the pages. The
        // StackView gives the shell a place to push its pages.
        ASSERT_TRUE(show(QStringLiteral("import Vesk.Settings\nItem {\n StackView { anchors.fill: parent;"
                                        " initialItem: SettingsShell { versionText: \"1.2.3\" } }\n ToastHost {}\n}\n"),
                         size));
        shell = find("settingsShell");
        ASSERT_TRUE(shell);
    }
    // Opens the route's page as its hub row or the privacy page would.
    void open(const char *route, const char *page)
    {
        // QML functions take their untyped parameters as QVariant, and the call is not matched if
        // the argument has another type.
        QMetaObject::invokeMethod(shell, "openTop", Q_ARG(QVariant, QString::fromLatin1(route)));
        // The page must be visible and done loading. A page without a loading property counts as
        // loaded, since the missing property reads as false.
        ASSERT_TRUE(waitUntil(
            [&] {
                QQuickItem *shown = visible(page);
                return shown && !shown->property("loading").toBool();
            },
            10000))
            << page;
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    }
    QQuickItem *visible(const char *name) const
    {
        return quicktest::findIn(view->contentItem(), QString::fromLatin1(name), true);
    }
    // Presses the middle of a named item as a user would. The second argument narrows the search
    // to one page, for a name such as saveButton that both the field editor and the colour picker
    // use.
    void click(const char *name, const char *within = nullptr)
    {
        QQuickItem *item = within ? quicktest::findIn(visible(within), QString::fromLatin1(name), true) : visible(name);
        ASSERT_TRUE(item) << name;
        // Scrolled into view on the page's list first.
        QQuickItem *list = item->parentItem();
        // Walks up to the enclosing page list. An item outside such a list, such as a button in a
        // sheet, is clicked where it is.
        while (list && list->objectName() != QLatin1String("pageList"))
            list = list->parentItem();
        if (list) {
            const qreal y = item->mapToItem(list, QPointF(0, 0)).y();
            // Scrolls when the item sticks out above or below, leaving it 20 pixels under the top
            // edge. In a list 600 high at contentY 0, an item at y 700 gives contentY 680. The
            // maximum with 0 keeps an item near the start from pulling the list past its top.
            if (y < 0 || y + item->height() > list->height())
                list->setProperty("contentY", std::max<qreal>(0, list->property("contentY").toReal() + y - 20));
        }
        // The centre is worked out after this wait; taken during the scroll, it would send the
        // click to where the item used to be.
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, quicktest::centreOf(item));
    }
    void snap(const QString &name)
    {
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
        quicktest::shotBoth(view.get(), QStringLiteral("settings"), name, *theme);
    }

    QQuickItem *shell = nullptr;
    // Three users fill rows 0 to 2, so blockedRow2 is the last row until one of them is unblocked.
    QList<qint64> blocked{501, 502, 503};
};

TEST_F(AccountScreensTest, EveryPageShowsItsContentAtBothSizesWithoutQmlWarnings)
{
    // Created before the shell is loaded, so warnings from building the pages count as well as
    // those from using them.
    QmlWarningGuard warnings;
    struct Page {
        const char *route;
        const char *page;
        const char *shown;
    };
    for (const QSize size : {QSize(800, 600), QSize(1920, 1080)}) {
        // Each size loads a fresh shell, and the shell pointer is looked up again with it.
        showShell(size);
        const QString suffix = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
        // The third name is an item that shows the page's content has arrived, not just its frame:
        // otherSession1 is the second of the two sessions besides this device, and blockedRow2 the
        // last of three users.
        for (const Page &p :
             {Page{"edit_profile", "profileEditorView", "bioRow"},
              Page{"notifications", "notificationSettingsView", "soundSwitch"},
              Page{"sessions", "sessionsView", "otherSession1"}, Page{"blocked", "blockedUsersView", "blockedRow2"},
              Page{"auto_delete", "autoDeleteView", "choice3"}}) {
            open(p.route, p.page);
            ASSERT_TRUE(waitUntil([&] { return visible(p.shown); })) << p.shown;
            snap(QString::fromLatin1(p.route) + suffix);
        }
    }
    EXPECT_TRUE(warnings.text().isEmpty()) << warnings.text().toStdString();
}

TEST_F(AccountScreensTest, TheNameAndColourEditorsAnswerTheProfilePage)
{
    QmlWarningGuard warnings;
    showShell({1200, 800});
    open("edit_profile", "profileEditorView");
    click("nameRow");
    ASSERT_TRUE(waitUntil([&] { return visible("oneFieldEditorView"); }));
    QQuickItem *field = visible("editorField");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->property("text").toString(), "Ada Lovelace");
    EXPECT_TRUE(visible("clearButton"));
    EXPECT_FALSE(visible("counter")) << "the name has no limit";
    snap("one-field-editor");
    // The odd spacing is cleaned up on saving: the outer spaces go and the inner run becomes one,
    // so the row shows "Grace Hopper" and the last name is sent as "Hopper".
    field->setProperty("text", QStringLiteral("  Grace   Hopper "));
    click("saveButton", "oneFieldEditorView");
    ASSERT_TRUE(waitUntil([&] { return visible("profileEditorView") && !visible("oneFieldEditorView"); }));
    ASSERT_TRUE(waitUntil([&] {
        // The row is looked up afresh on each try, since the page updates it after the editor has
        // closed.
        QQuickItem *value = quicktest::findIn(visible("nameRow"), QStringLiteral("fieldValue"));
        return value && value->property("text").toString() == "Grace Hopper";
    }));
    EXPECT_EQ(sent("setName").last()["last_name"].toString(), "Hopper");

    // Enter saves a single line; the username goes with its at sign outside the answer.
    click("usernameRow");
    ASSERT_TRUE(waitUntil([&] { return visible("fieldPrefix"); }));
    EXPECT_EQ(visible("fieldPrefix")->property("text").toString(), "@");
    // Key presses go to the item with focus, so typing has to wait for the field to get it. The
    // cursor stands after the old text, so "ada" becomes "adabyron".
    ASSERT_TRUE(waitUntil([&] { return visible("editorField")->hasActiveFocus(); }));
    for (const char c : QByteArray("byron"))
        QTest::keyClick(view.get(), c);
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return count("setUsername") == 1 && !visible("oneFieldEditorView"); }));
    EXPECT_EQ(sent("setUsername").first()["username"].toString(), "adabyron");

    // In the bio, Enter breaks the line and the counter follows.
    click("bioRow");
    ASSERT_TRUE(waitUntil([&] { return visible("counter") && visible("editorField")->hasActiveFocus(); }));
    // The scripted bio, "Notes on the analytical engine", is 30 characters long. The line break
    // typed next counts as one more, giving 31.
    EXPECT_EQ(visible("counter")->property("text").toString(), "30/70");
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return visible("counter")->property("text").toString() == "31/70"; }));
    EXPECT_TRUE(visible("oneFieldEditorView"));
    // Leaves with the changed text unsaved; the setBio count at the end of the test shows that it
    // was dropped.
    click("backButton", "oneFieldEditorView");
    ASSERT_TRUE(waitUntil([&] { return !visible("oneFieldEditorView"); }));

    click("nameColourRow");
    ASSERT_TRUE(waitUntil([&] { return visible("accentColourPickerView") && visible("swatch5"); }));
    EXPECT_FALSE(visible("swatch-1")) << "the name colour has no default";
    snap("accent-colour-picker");
    click("swatch5");
    click("saveButton", "accentColourPickerView");
    ASSERT_TRUE(waitUntil([&] { return count("setAccentColor") == 1; }));
    EXPECT_EQ(sent("setAccentColor").first()["accent_color_id"].toInt(), 5);
    EXPECT_EQ(count("setName"), 1) << "leaving the bio editor by back sends nothing";
    EXPECT_EQ(count("setBio"), 0);
    EXPECT_TRUE(warnings.text().isEmpty()) << warnings.text().toStdString();
}

// The scripted birthday is 10 December 1990. The test first closes the sheet without saving, then
// opens it again and picks February 2023.
TEST_F(AccountScreensTest, TheBirthdaySheetOffersOnlyTheDaysOfTheMonth)
{
    showShell({1200, 800});
    open("edit_profile", "profileEditorView");
    fake.answer("setBirthdate", tdOk());
    // Escape closes only the sheet.
    click("birthdayRow");
    ASSERT_TRUE(waitUntil([&] { return visible("birthdayClear") != nullptr; }));
    QTest::keyClick(view.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !visible("birthdayClear"); }));
    // Lets the closing animation finish first, so that an Escape that had also closed the page
    // would be noticed.
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    EXPECT_TRUE(visible("profileEditorView"));
    EXPECT_EQ(count("setBirthdate"), 0);
    click("birthdayRow");
    ASSERT_TRUE(waitUntil([&] { return visible("birthdayClear") != nullptr; }));
    QQuickItem *days = visible("dayWheel");
    QQuickItem *months = visible("monthWheel");
    QQuickItem *years = visible("yearWheel");
    ASSERT_TRUE(days && months && years);
    // The current year is at index 1 and the years run backwards from there. In 2025, for example,
    // 1990 is at 2025 - 1990 + 1 = 36.
    const int opened = QDate::currentDate().year() - 1990 + 1;
    EXPECT_TRUE(waitUntil([&] { return years->property("currentIndex").toInt() == opened; }, 3000))
        << years->property("currentIndex").toInt() << " count " << years->property("count").toInt();
    // The month wheel counts from 0, so 1 is February, sent below as month 2. With 2023, which is
    // no leap year, the day wheel shrinks from December's 31 days to 28. The chosen day, 10,
    // exists in both months and is kept.
    QMetaObject::invokeMethod(months, "pick", Q_ARG(QVariant, 1));
    QMetaObject::invokeMethod(years, "pick", Q_ARG(QVariant, QDate::currentDate().year() - 2023 + 1));
    ASSERT_TRUE(waitUntil([&] { return days->property("count").toInt() == 28; }));
    snap("birthday-sheet");
    click("birthdayDone");
    ASSERT_TRUE(waitUntil([&] { return count("setBirthdate") == 1; }));
    EXPECT_EQ(sent("setBirthdate").first()["birthdate"].toObject(),
              (QJsonObject{{"@type", "birthdate"}, {"day", 10}, {"month", 2}, {"year", 2023}}));
    // The keys are back on the page, so Escape leaves it rather than the settings.
    EXPECT_TRUE(waitUntil([&] { return visible("profileEditorView")->hasActiveFocus(); }, 3000));
}

TEST_F(AccountScreensTest, UnblockAndSwitchesWorkFromTheirPages)
{
    showShell({1200, 800});
    open("blocked", "blockedUsersView");
    QQuickItem *first = visible("blockedRow0");
    ASSERT_TRUE(first);
    // The button is searched for inside row 0, so that it is this row's own button that gets
    // pressed.
    QTest::mouseClick(view.get(), Qt::LeftButton, {},
                      quicktest::centreOf(quicktest::findIn(first, QStringLiteral("unblockButton"))));
    // The remaining two users move up to rows 0 and 1, so it is the last row that disappears,
    // whichever user was unblocked.
    ASSERT_TRUE(waitUntil([&] { return count("setMessageSenderBlockList") == 1 && !visible("blockedRow2"); }));

    open("notifications", "notificationSettingsView");
    // Switch 1 is the second scope, and the request below confirms that it stands for group chats.
    click("scopeSwitch1");
    ASSERT_TRUE(waitUntil([&] { return count("setScopeNotificationSettings") == 1; }));
    EXPECT_EQ(sent("setScopeNotificationSettings").first()["scope"].toObject()["@type"].toString(),
              "notificationSettingsScopeGroupChats");

    open("auto_delete", "autoDeleteView");
    EXPECT_TRUE(visible("choice1")->property("selected").toBool());
    click("choice2");
    ASSERT_TRUE(waitUntil([&] { return count("setDefaultMessageAutoDeleteTime") == 1; }));
    // The choice stays selected because TDLib's scripted answer accepts it.
    EXPECT_TRUE(visible("choice2")->property("selected").toBool());
}
