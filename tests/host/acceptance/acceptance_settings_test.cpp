// The settings in the real window: the one-off feature sheet, the hub from the side drawer,
// each of its rows, the pages those open and the fields on them, and the proxy screen of the
// chat list.
#include "acceptance_fixture.h"

#include "settings/settings_split_state.h"
#include "support/loopback_http_server.h"

using namespace acceptance;

namespace {

const QByteArray kCatalog = R"({"proxies":[
  {"server":"ams.example","port":443,"secret":"ee01","location":"Amsterdam"},
  {"server":"fra.example","port":443,"secret":"ee02","location":"Frankfurt"}]})";
const QByteArray kKeywordList = "spoiler\n# a comment\nre:^buy now\n";

class Settings : public Acceptance {
public:
    static void SetUpTestSuite()
    {
        server = new LoopbackHttpServer;
        server->respond("/proxies.json", {200, kCatalog});
        server->respond("/keywords.txt", {200, kKeywordList, "text/plain"});
        launch(VESK_ACCEPTANCE_GROUP, {1280, 800}, [](Preferences &prefs) {
            // The feature sheet comes up once, 3 seconds after the start.
            prefs.setBool(QStringLiteral("growthFeatures.promptSeen"), false);
            prefs.setStringList(QStringLiteral("vesk.proxy.catalog.sources"),
                                {server->baseUrl() + QStringLiteral("/proxies.json")});
        });
    }
    static void TearDownTestSuite()
    {
        finish();
        delete server;
        server = nullptr;
    }

protected:
    void SetUp() override
    {
        Acceptance::SetUp();
        // The feature sheet has its own test; any other that comes first waits for it to come
        // up and puts it off, so that it does not come up in the middle.
        const bool sheetTest = QLatin1StringView(testing::UnitTest::GetInstance()->current_test_info()->name())
            == QLatin1StringView("TheFeatureSheetsCleanModeTileOpensTheFeaturePage");
        if (!sheetTest && !prefs->getBool(QStringLiteral("growthFeatures.promptSeen")).value_or(false)) {
            ASSERT_TRUE(waitShown(QStringLiteral("featureTile_cleanMode"), nullptr, 20000));
            tapNamed(QStringLiteral("growthLaterButton"));
            ASSERT_TRUE(waitUntil([] { return !shown(QStringLiteral("featureTile_cleanMode")); }));
        }
    }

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
    // A hub row's page, in the detail pane.
    static QQuickItem *openRow(const QString &route, const QString &page)
    {
        QQuickItem *hub = openHub();
        if (!hub)
            return nullptr;
        tapNamed(QStringLiteral("hubRow_") + route, hub);
        return waitShown(page);
    }
    // Taps the entry of the page and waits for the target and the page it opens.
    static QQuickItem *follow(const QString &entry, QQuickItem *under, OpenerRegistry::Target target,
                              const QString &page)
    {
        tapNamed(entry, under);
        EXPECT_TRUE(waitReached(target)) << OpenerRegistry::targetName(target).toStdString();
        return waitShown(page);
    }
    // Waits until the item is hidden or gone (a stack view destroys the pages it pops).
    static bool waitGone(QQuickItem *item)
    {
        const QPointer<QQuickItem> guarded(item);
        return waitUntil([&] { return !guarded || !guarded->isVisible(); });
    }
    // The page's own back control.
    static void back(QQuickItem *page)
    {
        const QPointer<QQuickItem> guarded(page);
        tapNamed(QStringLiteral("backButton"), page);
        EXPECT_TRUE(waitGone(guarded));
    }
    static QObject *modelOf(QQuickItem *page) { return page ? page->property("model").value<QObject *>() : nullptr; }
    // Empties the field with select-all and delete, then types the text into it.
    static void replaceText(QQuickItem *field, const QString &text)
    {
        ASSERT_TRUE(field);
        tap(field);
        press(Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_Delete);
        EXPECT_TRUE(waitUntil([&] { return field->property("text").toString().isEmpty(); }));
        typeInto(field, text);
    }
    static QString rowDetail(QQuickItem *row)
    {
        QQuickItem *detail = row ? shown(QStringLiteral("rowDetail"), row) : nullptr;
        return detail ? detail->property("text").toString() : QString();
    }

    static inline LoopbackHttpServer *server = nullptr;
};

} // namespace

// The one-off feature sheet's clean mode tile opens the feature page, where its switch is.
TEST_F(Settings, TheFeatureSheetsCleanModeTileOpensTheFeaturePage)
{
    QQuickItem *tile = waitShown(QStringLiteral("featureTile_cleanMode"), nullptr, 20000);
    ASSERT_TRUE(tile) << "the feature sheet did not come up";
    shot(QStringLiteral("feature-sheet"));
    tap(tile);
    EXPECT_TRUE(waitReached(OpenerRegistry::CleanModeSettings));
    QQuickItem *page = waitShown(QStringLiteral("featureSettingsView"));
    ASSERT_TRUE(page);
    EXPECT_TRUE(shown(QStringLiteral("cleanModeRow"), page));
    EXPECT_FALSE(shown(QStringLiteral("featureTile_cleanMode")));
    EXPECT_TRUE(prefs->getBool(QStringLiteral("growthFeatures.promptSeen")).value_or(false));
    shot(QStringLiteral("feature-sheet-clean-mode"));
}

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
    const QHash<QString, QString> pages{{"edit_profile", "profileEditorView"},
                                        {"notifications", "notificationSettingsView"},
                                        {"privacy", "privacySecurityView"},
                                        {"general", "generalSettingsView"},
                                        {"language", "languageSettingsView"},
                                        {"feature", "featureSettingsView"},
                                        {"appearance", "appearanceView"},
                                        {"display", "displaySettingsView"},
                                        {"translation", "translationSettingsView"},
                                        {"summary", "summarySettingsView"},
                                        {"proxy", "proxyView"},
                                        {"about", "aboutView"}};
    QQuickItem *pane = shown(QStringLiteral("settingsDetail"));
    ASSERT_TRUE(pane);
    const QVariantList rows = SettingsSplitState().rows();
    ASSERT_EQ(rows.size(), pages.size());
    for (const QVariant &row : rows) {
        const QString route = row.toMap().value(QStringLiteral("route")).toString();
        SCOPED_TRACE(route.toStdString());
        QQuickItem *entry = waitShown(QStringLiteral("hubRow_") + route, hub);
        ASSERT_TRUE(entry);
        ASSERT_TRUE(scrollTo(entry));
        tap(entry);
        const QString target = SettingsSplitState::targetName(route);
        if (!target.isEmpty()) {
            EXPECT_TRUE(waitReached(OpenerRegistry::Target(OpenerRegistry::targetNamed(target))));
        }
        ASSERT_TRUE(pages.contains(route));
        EXPECT_TRUE(waitShown(pages.value(route), pane))
            << "the pane does not show " << pages.value(route).toStdString();
        reachRoute(route);
        shot(QStringLiteral("route-") + route);
        checkClean();
    }
}

// The own profile from the drawer's edit button: the name, username and bio editors write
// what is typed to the account.
TEST_F(Settings, TheDrawersEditButtonEditsTheProfile)
{
    backToStart();
    tapNamed(QStringLiteral("myAvatar"));
    tapNamed(QStringLiteral("profileEdit"));
    EXPECT_TRUE(waitReached(OpenerRegistry::ProfileEditor));
    QQuickItem *page = waitShown(QStringLiteral("profileEditorView"));
    ASSERT_TRUE(page);
    QObject *model = modelOf(page);
    ASSERT_TRUE(model);
    ASSERT_TRUE(waitUntil([&] { return !model->property("loading").toBool(); }));
    const qint64 me = fakeTd().world().meUserId();

    struct Case {
        const char *row;
        const char *typed;
        std::function<bool()> written;
    };
    const Case cases[] = {
        {"nameRow", "Alex Rivera",
         [&] { return fakeTd().world().user(me).value(QLatin1StringView("last_name")).toString() == u"Rivera"; }},
        {"usernameRow", "alex_rivera", [&] { return model->property("username").toString() == u"alex_rivera"; }},
        {"bioRow", "Trail runner", [&] { return model->property("bio").toString() == u"Trail runner"; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        tapNamed(QString::fromLatin1(c.row), page);
        QQuickItem *editor = waitShown(QStringLiteral("oneFieldEditorView"));
        ASSERT_TRUE(editor);
        shot(QStringLiteral("profile-") + QString::fromLatin1(c.row));
        replaceText(shown(QStringLiteral("editorField"), editor), QString::fromLatin1(c.typed));
        tapNamed(QStringLiteral("saveButton"), editor);
        EXPECT_TRUE(waitGone(editor));
        EXPECT_TRUE(waitUntil(c.written)) << "the saved text did not reach the account";
        checkClean();
    }
    EXPECT_EQ(model->property("displayName").toString(), "Alex Rivera");
    shot(QStringLiteral("profile-edited"));
}

// The birthday sheet's month and day wheels turn with the mouse wheel, one row a notch.
TEST_F(Settings, TheBirthdayWheelsTurnWithTheMouseWheel)
{
    QQuickItem *page = openRow(QStringLiteral("edit_profile"), QStringLiteral("profileEditorView"));
    ASSERT_TRUE(page);
    tapNamed(QStringLiteral("birthdayRow"), page);
    ASSERT_TRUE(waitShown(QStringLiteral("monthWheel"))) << "the birthday sheet did not open";
    for (const char *name : {"monthWheel", "dayWheel"}) {
        SCOPED_TRACE(name);
        QQuickItem *wheel = waitShown(QString::fromLatin1(name));
        ASSERT_TRUE(wheel);
        const int count = wheel->property("count").toInt();
        ASSERT_GT(count, 2);
        const int before = wheel->property("currentIndex").toInt();
        const QPointF centre = wheel->mapToScene(QPointF(wheel->width() / 2, wheel->height() / 2));
        wheelAt(centre, -120);
        EXPECT_TRUE(waitUntil([&] { return wheel->property("currentIndex").toInt() == (before + 1) % count; }))
            << "a notch down left the wheel at " << wheel->property("currentIndex").toInt();
        wheelAt(centre, 120);
        wheelAt(centre, 120);
        EXPECT_TRUE(waitUntil([&] { return wheel->property("currentIndex").toInt() == (before - 1 + count) % count; }))
            << "two notches up left the wheel at " << wheel->property("currentIndex").toInt();
    }
    shot(QStringLiteral("birthday-wheels"));
    tapNamed(QStringLiteral("birthdayCancel"));
    EXPECT_TRUE(waitUntil([] { return !shown(QStringLiteral("monthWheel")); }));
}

// A still picture for the avatar, picked in the file dialog by its typed path, opens the
// cropping editor; its crop becomes the new photo.
TEST_F(Settings, AStillPictureForTheAvatarOpensTheCroppingEditor)
{
    QQuickItem *page = openRow(QStringLiteral("edit_profile"), QStringLiteral("profileEditorView"));
    ASSERT_TRUE(page);
    tapNamed(QStringLiteral("changeAvatar"), page);
    tapNamed(QStringLiteral("stillAvatarTile"), waitShown(QStringLiteral("avatarKindSheet")));
    QQuickItem *files = waitShown(QStringLiteral("fileDialogListView"));
    ASSERT_TRUE(files) << "the file dialog did not come up";
    shot(QStringLiteral("avatar-file-dialog"));
    // The dialog's path field, from its shortcut, which needs the window to have the focus
    // (the X server here has no window manager to give it).
    window->requestActivate();
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::focusWindow() == window; }));
    press(Qt::Key_L, Qt::ControlModifier);
    QQuickItem *path = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem *focused = window->activeFocusItem();
        path = focused && focused->inherits("QQuickTextField") ? focused : nullptr;
        return path != nullptr;
    })) << "the dialog's path field did not take the keyboard";
    const QString picture = QStringLiteral(VESK_WORLD_MEDIA_DIR "/avatar.png");
    press(Qt::Key_A, Qt::ControlModifier);
    typeText(picture);
    EXPECT_TRUE(waitUntil([&] { return path->property("text").toString() == picture; }));
    press(Qt::Key_Return);

    EXPECT_TRUE(waitReached(OpenerRegistry::AvatarEditor));
    QQuickItem *editor = waitShown(QStringLiteral("avatarImageEditor"));
    ASSERT_TRUE(editor);
    EXPECT_FALSE(shown(QStringLiteral("fileDialogListView")));
    reachRoute(QStringLiteral("avatar_editor"));
    shot(QStringLiteral("route-avatar_editor"));
    const int uploads = int(fakeTd().requestsOf(QStringLiteral("setProfilePhoto")).size());
    tapNamed(QStringLiteral("imageEditDone"), editor);
    EXPECT_TRUE(waitUntil([&] { return !shown(QStringLiteral("avatarImageEditor")); }));
    EXPECT_TRUE(waitUntil([&] { return fakeTd().requestsOf(QStringLiteral("setProfilePhoto")).size() > uploads; }));
    EXPECT_TRUE(shown(QStringLiteral("profileEditorView")));
}

// Appearance: the text font chain takes one more family, found by a typed name.
TEST_F(Settings, TheFontSearchTakesATypedName)
{
    QQuickItem *appearance = openRow(QStringLiteral("appearance"), QStringLiteral("appearanceView"));
    ASSERT_TRUE(appearance);
    tapNamed(QStringLiteral("fontRow"), appearance);
    tapNamed(QStringLiteral("textFontRow"), waitShown(QStringLiteral("fontSettingsView")));
    tapNamed(QStringLiteral("addTextFontRow"), waitShown(QStringLiteral("textFontView")));
    QQuickItem *page = waitShown(QStringLiteral("fontAddView"));
    ASSERT_TRUE(page);
    QObject *model = modelOf(page);
    ASSERT_TRUE(model);
    ASSERT_TRUE(waitUntil([&] { return !model->property("loading").toBool(); }));
    typeInto(shown(QStringLiteral("inputFieldText"), page), QStringLiteral("Noto Sans"));
    EXPECT_EQ(model->property("query").toString(), "Noto Sans");
    EXPECT_TRUE(waitShown(QStringLiteral("fontRow_0"), page)) << "no installed family matches";
    shot(QStringLiteral("font-search"));
    back(page);
}

// The privacy page's rows: the rule pages, and each security row's page through its target.
TEST_F(Settings, ThePrivacyRowsOpenTheirPages)
{
    QQuickItem *privacy = openRow(QStringLiteral("privacy"), QStringLiteral("privacySecurityView"));
    ASSERT_TRUE(privacy);
    // The rules as the account has them, and a new level for the last-seen time. The rows are
    // made anew whenever a level arrives.
    const auto level = [&](const char *setting) {
        return rowDetail(shown(QStringLiteral("ruleRow_") + QString::fromLatin1(setting), privacy));
    };
    const auto levelName = [](const char *key) { return AppStrings::t(QString::fromLatin1(key)); };
    ASSERT_TRUE(waitUntil([&] {
        return level("userPrivacySettingShowStatus") == levelName("privacyVisibilityContacts")
            && level("userPrivacySettingShowProfilePhoto") == levelName("privacyVisibilityEveryone")
            && level("userPrivacySettingAllowCalls") == levelName("privacyVisibilityNobody");
    })) << level("userPrivacySettingShowStatus").toStdString();
    EXPECT_TRUE(waitUntil(
        [&] { return rowDetail(shown(QStringLiteral("twoStepRow"), privacy)) == levelName("privacyEnabled"); }));
    shot(QStringLiteral("privacy"));
    tapNamed(QStringLiteral("ruleRow_userPrivacySettingShowStatus"), privacy);
    QQuickItem *rule = waitShown(QStringLiteral("privacyRuleView"));
    ASSERT_TRUE(rule);
    tapNamed(QStringLiteral("levelRow2"), rule);
    back(rule);
    EXPECT_TRUE(
        waitUntil([&] { return level("userPrivacySettingShowStatus") == levelName("privacyVisibilityNobody"); }));

    const struct {
        const char *route;
        OpenerRegistry::Target target;
        const char *page;
    } rows[] = {
        {"app_lock", OpenerRegistry::AppLockSettings, "appLockView"},
        {"sessions", OpenerRegistry::ActiveSessions, "sessionsView"},
        {"backup", OpenerRegistry::AccountBackup, "accountBackupView"},
        {"blocked", OpenerRegistry::BlockedUsers, "blockedUsersView"},
        {"clean_mode", OpenerRegistry::CleanModeSettings, "featureSettingsView"},
        {"keyword_blocker", OpenerRegistry::KeywordBlockerSettings, "keywordBlockerView"},
        {"auto_delete", OpenerRegistry::AutoDeleteSettings, "autoDeleteView"},
    };
    for (const auto &row : rows) {
        const QString route = QString::fromLatin1(row.route);
        SCOPED_TRACE(row.route);
        QQuickItem *page
            = follow(QStringLiteral("securityRow_") + route, privacy, row.target, QString::fromLatin1(row.page));
        ASSERT_TRUE(page);
        // Over the privacy page, in the same pane.
        EXPECT_TRUE(isInside(page, shown(QStringLiteral("settingsDetail"))));
        reachRoute(route);
        shot(QStringLiteral("route-") + route);
        back(page);
        ASSERT_TRUE(waitShown(QStringLiteral("privacySecurityView")));
        checkClean();
    }
}

// The devices page lists the sessions and starts the login QR scanner.
TEST_F(Settings, TheDevicesPageStartsTheLoginScanner)
{
    QQuickItem *privacy = openRow(QStringLiteral("privacy"), QStringLiteral("privacySecurityView"));
    ASSERT_TRUE(privacy);
    QQuickItem *sessions = follow(QStringLiteral("securityRow_sessions"), privacy, OpenerRegistry::ActiveSessions,
                                  QStringLiteral("sessionsView"));
    ASSERT_TRUE(sessions);
    EXPECT_TRUE(waitShown(QStringLiteral("currentSession"), sessions));
    EXPECT_TRUE(waitShown(QStringLiteral("otherSession0"), sessions));
    QQuickItem *scanner = follow(QStringLiteral("scanRow"), sessions, OpenerRegistry::LoginQrScanner,
                                 QStringLiteral("qrLoginScannerView"));
    ASSERT_TRUE(scanner);
    reachRoute(QStringLiteral("login_qr"));
    shot(QStringLiteral("route-login_qr"));
    tapNamed(QStringLiteral("closeButton"), scanner);
    EXPECT_TRUE(waitGone(scanner));
    EXPECT_TRUE(waitShown(QStringLiteral("sessionsView")));
}

// The account backup from the privacy page manages the backups: the switch, back up now,
// the session copy and the import sheet, whose field takes a pasted session string.
TEST_F(Settings, TheAccountBackupManagesTheBackups)
{
    QQuickItem *privacy = openRow(QStringLiteral("privacy"), QStringLiteral("privacySecurityView"));
    ASSERT_TRUE(privacy);
    QQuickItem *backup = follow(QStringLiteral("securityRow_backup"), privacy, OpenerRegistry::AccountBackup,
                                QStringLiteral("accountBackupView"));
    ASSERT_TRUE(backup);
    QObject *model = modelOf(backup);
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->property("showManagement").toBool());
    EXPECT_FALSE(model->property("restorableOnly").toBool());
    for (const char *row : {"backupSwitch", "backupNowRow", "copySessionRow", "loadSessionRow"})
        EXPECT_TRUE(waitShown(QString::fromLatin1(row), backup)) << row;
    ASSERT_TRUE(waitUntil([&] { return !model->property("loading").toBool(); }));
    shot(QStringLiteral("backup"));

    // Off, after its question, and on again.
    ASSERT_TRUE(model->property("enabled").toBool());
    tapNamed(QStringLiteral("backupSwitch"), backup);
    tapNamed(QStringLiteral("confirmButton"));
    EXPECT_TRUE(waitUntil([&] { return !model->property("enabled").toBool() && !model->property("busy").toBool(); }));
    tapNamed(QStringLiteral("backupSwitch"), backup);
    EXPECT_TRUE(waitUntil([&] { return model->property("enabled").toBool() && !model->property("busy").toBool(); }));

    // The import sheet's field takes the string; closing it imports nothing.
    tapNamed(QStringLiteral("loadSessionRow"), backup);
    QQuickItem *field = waitShown(QStringLiteral("sessionField"));
    ASSERT_TRUE(field);
    typeInto(field, QStringLiteral("BQAbCdEf"));
    shot(QStringLiteral("backup-import"));
    tapNamed(QStringLiteral("sheetClose"));
    EXPECT_TRUE(waitUntil([&] { return !shown(QStringLiteral("sessionField")); }));
    EXPECT_TRUE(waitUntil([&] { return !model->property("busy").toBool(); }));
    back(backup);
}

// The keyword blocker takes a typed rule and the rules of a downloaded list.
TEST_F(Settings, TheKeywordBlockerTakesRulesAndLists)
{
    QQuickItem *privacy = openRow(QStringLiteral("privacy"), QStringLiteral("privacySecurityView"));
    ASSERT_TRUE(privacy);
    QQuickItem *page = follow(QStringLiteral("securityRow_keyword_blocker"), privacy,
                              OpenerRegistry::KeywordBlockerSettings, QStringLiteral("keywordBlockerView"));
    ASSERT_TRUE(page);
    QObject *model = modelOf(page);
    ASSERT_TRUE(model);
    typeInto(waitShown(QStringLiteral("keywordInputCardField"), page), QStringLiteral("giveaway"));
    press(Qt::Key_Return);
    EXPECT_TRUE(
        waitUntil([&] { return model->property("rules").toStringList().contains(QStringLiteral("giveaway")); }));

    const QString list = server->baseUrl() + QStringLiteral("/keywords.txt");
    replaceText(waitShown(QStringLiteral("keywordUrlCardField"), page), list);
    tapNamed(QStringLiteral("keywordUrlCardButton"), page);
    EXPECT_TRUE(waitUntil([&] {
        const QStringList rules = model->property("rules").toStringList();
        return rules.contains(QStringLiteral("spoiler")) && rules.contains(QStringLiteral("re:^buy now"))
            && !model->property("downloading").toBool();
    }));
    EXPECT_EQ(model->property("listUrl").toString(), list);
    shot(QStringLiteral("keyword-blocker"));
    // The typed rule goes again, so that later pages see no hidden messages.
    for (const char *rule : {"giveaway", "spoiler", "re:^buy now"}) {
        const int index = int(model->property("rules").toStringList().indexOf(QString::fromLatin1(rule)));
        ASSERT_GE(index, 0) << rule;
        tapNamed(QStringLiteral("keywordRemove_%1").arg(index), page);
        EXPECT_TRUE(
            waitUntil([&] { return !model->property("rules").toStringList().contains(QString::fromLatin1(rule)); }));
    }
}

// The app lock takes a PIN typed twice, and goes off again after its question.
TEST_F(Settings, TheAppLockTakesATypedPin)
{
    QQuickItem *privacy = openRow(QStringLiteral("privacy"), QStringLiteral("privacySecurityView"));
    ASSERT_TRUE(privacy);
    QQuickItem *page = follow(QStringLiteral("securityRow_app_lock"), privacy, OpenerRegistry::AppLockSettings,
                              QStringLiteral("appLockView"));
    ASSERT_TRUE(page);
    QObject *model = modelOf(page);
    ASSERT_TRUE(model);
    ASSERT_FALSE(model->property("shownEnabled").toBool());
    tapNamed(QStringLiteral("appLockEnableRow"), page);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const QPointer<QQuickItem> field = waitShown(QStringLiteral("pinField"));
        ASSERT_TRUE(field);
        ASSERT_TRUE(waitUntil([&] { return field->property("text").toString().isEmpty(); }));
        typeInto(field, QStringLiteral("2468"));
        if (round == 0)
            shot(QStringLiteral("app-lock-pin"));
        press(Qt::Key_Return);
        // The dialog goes after the second PIN, and clears its field after the first.
        ASSERT_TRUE(
            waitUntil([&] { return !field || !field->isVisible() || field->property("text").toString().isEmpty(); }));
    }
    EXPECT_TRUE(waitUntil([&] { return model->property("shownEnabled").toBool(); }));
    EXPECT_TRUE(waitShown(QStringLiteral("appLockChangePinRow"), page));
    tapNamed(QStringLiteral("appLockEnableRow"), page);
    tapNamed(QStringLiteral("confirmButton"));
    EXPECT_TRUE(waitUntil([&] { return !model->property("shownEnabled").toBool(); }));
}

// General: the cache empties, and the acceleration row opens the API credentials, whose
// fields take what is typed.
TEST_F(Settings, TheGeneralPageClearsTheCacheAndOpensTheApiCredentials)
{
    QQuickItem *general = openRow(QStringLiteral("general"), QStringLiteral("generalSettingsView"));
    ASSERT_TRUE(general);
    QQuickItem *size = waitShown(QStringLiteral("cacheSizeRow"), general);
    ASSERT_TRUE(waitUntil([&] { return rowDetail(size) == u"1.5 MB"; })) << rowDetail(size).toStdString();
    tapNamed(QStringLiteral("clearCacheRow"), general);
    EXPECT_TRUE(waitUntil([&] { return rowDetail(size) == u"0 B"; })) << rowDetail(size).toStdString();

    QQuickItem *page = follow(QStringLiteral("apiCredentialsRow"), general, OpenerRegistry::ApiCredentials,
                              QStringLiteral("apiCredentialsView"));
    ASSERT_TRUE(page);
    QObject *model = modelOf(page);
    ASSERT_TRUE(model);
    ASSERT_TRUE(waitUntil([&] { return !model->property("loading").toBool(); }));
    EXPECT_TRUE(model->property("enabled").toBool());
    EXPECT_EQ(model->property("apiIdText").toString(), "12345");
    replaceText(shown(QStringLiteral("apiIdField"), page), QStringLiteral("67890"));
    EXPECT_EQ(model->property("apiIdText").toString(), "67890");
    replaceText(shown(QStringLiteral("apiHashField"), page), QStringLiteral("fedcba9876543210"));
    EXPECT_EQ(model->property("apiHashText").toString(), "fedcba9876543210");
    reachRoute(QStringLiteral("api_credentials"));
    shot(QStringLiteral("route-api_credentials"));
    // Leaving without saving keeps the stored pair.
    back(page);
    EXPECT_EQ(ApiCredentialsConfig::fromPrefs(*prefs).apiId, 12345);
}

// About: the rate row asks for the system's review, whose absence here shows nothing.
TEST_F(Settings, TheAboutRateRowAsksForTheReview)
{
    QQuickItem *about = openRow(QStringLiteral("about"), QStringLiteral("aboutView"));
    ASSERT_TRUE(about);
    tapNamed(QStringLiteral("aboutRow_review"), about);
    EXPECT_TRUE(waitReached(OpenerRegistry::ReviewPrompt));
    reachRoute(QStringLiteral("review"));
    EXPECT_TRUE(waitUntil([&] { return toastTexts().isEmpty(); }, 3000));
    EXPECT_TRUE(shown(QStringLiteral("aboutView")));
}

// The feature page's shortcuts: the keyword blocker through its target, the network rescue
// page, and the summary settings, whose fields take what is typed.
TEST_F(Settings, TheFeatureShortcutsOpenTheirPages)
{
    QQuickItem *feature = openRow(QStringLiteral("feature"), QStringLiteral("featureSettingsView"));
    ASSERT_TRUE(feature);
    QQuickItem *keywords = follow(QStringLiteral("shortcut_keyword_blocker"), feature,
                                  OpenerRegistry::KeywordBlockerSettings, QStringLiteral("keywordBlockerView"));
    ASSERT_TRUE(keywords);
    back(keywords);

    tapNamed(QStringLiteral("shortcut_network_rescue"), waitShown(QStringLiteral("featureSettingsView")));
    const QPointer<QQuickItem> rescue = waitShown(QStringLiteral("networkRescueWizard"));
    ASSERT_TRUE(rescue);
    const QPointer<QObject> rescueModel = modelOf(rescue);
    reachRoute(QStringLiteral("network_rescue"));
    shot(QStringLiteral("route-network_rescue"));
    // The rescue tries the catalog's proxies; after a success the page closes by itself with
    // the fastest proxy on and switching on.
    EXPECT_TRUE(waitUntil([&] {
        return !rescue || !rescue->isVisible() || !rescueModel
            || rescueModel->property("phase").toString() == u"failed";
    })) << "the rescue did not end";
    const bool failed = rescue && rescue->isVisible();
    EXPECT_FALSE(failed) << "the rescue failed";
    if (failed)
        press(Qt::Key_Escape);
    EXPECT_TRUE(waitGone(rescue));
    EXPECT_TRUE(prefs->getBool(QStringLiteral("vesk.proxy.autoSwitch")).value_or(false));

    QQuickItem *summary = follow(QStringLiteral("shortcut_summary"), waitShown(QStringLiteral("featureSettingsView")),
                                 OpenerRegistry::SummarySettings, QStringLiteral("summarySettingsView"));
    ASSERT_TRUE(summary);
    QObject *model = modelOf(summary);
    ASSERT_TRUE(model);
    const struct {
        const char *field;
        const char *property;
        const char *typed;
    } fields[] = {{"baseUrlField", "baseUrlText", "https://llm.example/v1"},
                  {"apiKeyField", "apiKeyText", "sk-test-42"},
                  {"modelField", "modelText", "small-model"}};
    for (const auto &f : fields) {
        SCOPED_TRACE(f.field);
        QQuickItem *row = waitShown(QString::fromLatin1(f.field), summary);
        ASSERT_TRUE(row);
        // A row that shows the built-in key takes a key of the user's own once tapped.
        tap(row);
        replaceText(shown(QStringLiteral("fieldInput"), row), QString::fromLatin1(f.typed));
        EXPECT_TRUE(waitUntil([&] { return model->property(f.property).toString() == QLatin1StringView(f.typed); }))
            << model->property(f.property).toString().toStdString();
    }
    shot(QStringLiteral("summary-typed"));
}

// The chat list's proxy button: the promoted bot's row opens the bot's chat, and a proxy
// added by hand joins the list.
TEST_F(Settings, TheProxyScreenPromotesTheBotAndAddsAProxy)
{
    backToStart();
    QQuickItem *page
        = follow(QStringLiteral("proxyButton"), nullptr, OpenerRegistry::ProxySettings, QStringLiteral("proxyView"));
    ASSERT_TRUE(page);
    QObject *model = modelOf(page);
    ASSERT_TRUE(model);
    ASSERT_TRUE(
        waitUntil([&] { return !model->property("loading").toBool() && !model->property("catalogLoading").toBool(); }));
    QQuickItem *promotion = waitShown(QStringLiteral("promotionText"), page);
    ASSERT_TRUE(promotion);
    EXPECT_TRUE(promotion->property("text").toString().contains(QStringLiteral("@VeskProxyBot")));
    shot(QStringLiteral("proxy"));

    // The bot's chat takes the pane.
    tapNamed(QStringLiteral("promotionRow"), page);
    EXPECT_TRUE(waitReached(OpenerRegistry::Chat));
    EXPECT_TRUE(waitGone(page));
    QQuickItem *header = waitShown(QStringLiteral("conversationTitle"));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->property("text").toString(), fakeTd().world().chat(world::kProxyBotChat)["title"].toString());
    // The bot was never started: its chat offers the start.
    EXPECT_TRUE(waitShown(QStringLiteral("botStartButton")));
    shot(QStringLiteral("proxy-promoted-bot"));

    page = follow(QStringLiteral("proxyButton"), nullptr, OpenerRegistry::ProxySettings, QStringLiteral("proxyView"));
    ASSERT_TRUE(page);
    model = modelOf(page);
    ASSERT_TRUE(model);
    tapNamed(QStringLiteral("addProxyRow"), page);
    QQuickItem *form = waitShown(QStringLiteral("proxyEditView"));
    ASSERT_TRUE(form);
    QObject *edit = modelOf(form);
    ASSERT_TRUE(edit);
    tapNamed(QStringLiteral("typeSegment_socks5"), form);
    typeInto(waitShown(QStringLiteral("serverField"), form), QStringLiteral("proxy.example"));
    EXPECT_EQ(edit->property("server").toString(), "proxy.example");
    replaceText(waitShown(QStringLiteral("portField"), form), QStringLiteral("1080"));
    EXPECT_EQ(edit->property("portText").toString(), "1080");
    typeInto(waitShown(QStringLiteral("usernameField"), form), QStringLiteral("trail"));
    EXPECT_EQ(edit->property("username").toString(), "trail");
    typeInto(waitShown(QStringLiteral("passwordField"), form), QStringLiteral("s3cret"));
    EXPECT_EQ(edit->property("password").toString(), "s3cret");
    shot(QStringLiteral("proxy-edit"));
    tapNamed(QStringLiteral("saveButton"), form);
    EXPECT_TRUE(waitGone(form));
    QAbstractItemModel *rows = model->property("rows").value<QAbstractItemModel *>();
    ASSERT_TRUE(rows);
    EXPECT_TRUE(waitUntil([&] {
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QModelIndex index = rows->index(row, 0);
            for (int role : rows->roleNames().keys()) {
                if (index.data(role).toString().contains(QStringLiteral("proxy.example:1080")))
                    return true;
            }
        }
        return false;
    }));
    shot(QStringLiteral("proxy-added"));
}
