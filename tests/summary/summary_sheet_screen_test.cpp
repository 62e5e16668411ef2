// The summary sheet and its entry menu offscreen over a scripted group and a loopback
// summary service: runs and the cache, ranges, errors, copy, forward, share and save.
#include "components/client_context.h"
#include "components/view_fixture.h"
#include "platform/preferences.h"
#include "settings/proxy_secret_store.h"
#include "summary/daily_summary_store.h"
#include "summary/summary_controller.h"
#include "summary/summary_image_files.h"
#include "summary/summary_sheet_view_model.h"
#include "support/await_task.h"
#include "support/fake_td.h"
#include "support/loopback_http_server.h"
#include "support/qml_warning_guard.h"
#include "support/recording_prompts.h"
#include "support/scripted_client.h"
#include "support/test_wait.h"
#include "td_objects.h"
#include "tdlib/td_client.h"
#include "world_builder.h"
#include "world_ids.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

// Chat ids of basic groups are the negated group ids: chat -920100 belongs to group 920100 passed
// to addBasicGroup, and -920200 to 920200.
constexpr qint64 kPeer = 920001;
constexpr qint64 kGroup = -920100;
constexpr qint64 kFriends = -920200;

// Puts the text at choices[0].message.content and sends no other field, so the controller has to
// manage with that part of the reply alone.
QByteArray completion(const QString &content)
{
    const QJsonObject reply{{"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", content}}}}}}};
    return QJsonDocument(reply).toJson();
}

} // namespace

class SummarySheetScreen : public ViewTest {
protected:
    void SetUp() override
    {
        guard = std::make_unique<QmlWarningGuard>();
        ViewTest::SetUp();
        // Set before an image can be written, so share files land in the test's own directory.
        // TearDown() undoes it.
        SummaryImageFiles::setTemporaryFolderForTests(temp.path() + "/private");
        WorldBuilder::UserSpec me;
        me.id = world::kMe;
        me.firstName = "Alex";
        WorldBuilder b(me);
        b.addUser({.id = kPeer, .firstName = "Dana"});
        // The two roles differ on purpose for the entry menu test: administrator in this group,
        // plain member in kFriends. kFriends also gets no messages, which is what gives the
        // "empty" error.
        b.addBasicGroup(kGroup, 920100, "Team", WorldBuilder::Status::Admin, {kPeer});
        b.addBasicGroup(kFriends, 920200, "Friends", WorldBuilder::Status::Member, {kPeer});
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // These ten are old: the last is at now - 259200 + 32400, which is 63 hours ago. They lie
        // outside a 24-hour range, which leaves the message sent 600 seconds ago.
        for (int i = 0; i < 10; ++i)
            b.addMessage(kGroup,
                         {.senderUserId = kPeer,
                          .content = td::textContent(td::formattedText(QString("Plan step %1").arg(i))),
                          .date = int(now - 3 * 86400 + i * 3600)});
        b.addMessage(kGroup,
                     {.senderUserId = kPeer,
                      .content = td::textContent(td::formattedText("Hike on Saturday at 8")),
                      .date = int(now - 600)});
        // The world has to be loaded before the client starts, since the client takes its first
        // updates from it.
        fake.world().load(b.build());
        client = std::make_unique<TdClient>(scriptedClientOptions(clientPrefs, dir.path()));
        awaitTask(client->start());
        // The end of start() is not enough: QML gets the client after the chat folders update has
        // been seen.
        ASSERT_TRUE(waitUntil([&] { return client->latestChatFoldersUpdate().has_value(); }));
        ClientContext::install(*view->engine(), client.get());

        // The handler reads answer at each request, so a test can change the reply between two
        // runs without a new handler.
        service.setHandler([this](const LoopbackHttpServer::Request &) -> std::optional<LoopbackHttpServer::Response> {
            ++serviceCalls;
            return answer;
        });
        summary = std::make_unique<SummaryController>(std::make_shared<MemoryPreferences>(),
                                                      std::make_shared<MemorySecretStore>(),
                                                      SummaryController::Deployment{"https://ai.example/v1", ""});
        // The own address sends requests to the loopback server until restoreDefaults() brings
        // back the deployment's address, which the tests compare as text.
        summary->setBaseUrl(service.baseUrl() + "/v1");
        summary->setApiKey("sk-loop");
        SummaryController::setShared(summary.get());
    }
    void TearDown() override
    {
        // Everything goes after its users: the engine loses the client, the view is destroyed,
        // then the shared pointer is cleared, the controller destroyed and the client shut down.
        ClientContext::install(*view->engine(), nullptr);
        ViewTest::TearDown();
        SummaryController::setShared(nullptr);
        summary.reset();
        client->shutdown();
        SummaryImageFiles::setTemporaryFolderForTests({});
        EXPECT_TRUE(QmlWarningGuard::list().isEmpty()) << guard->text().toStdString();
        guard.reset();
    }

    // A fresh sheet of the group, opened; its view model once the first run ended.
    SummarySheetViewModel *openSheet(qint64 chatId = kGroup, QSize size = {800, 600})
    {
        QQuickItem *root = show(QStringLiteral("import Vesk.Summary\nItem {\n SummarySheet { objectName: \"sheet\";"
                                               " chatId: %1; chatTitle: \"Team\" }\n"
                                               " ToastHost {}\n}\n")
                                    .arg(chatId),
                                size);
        if (!root)
            return nullptr;
        // The sheet is found by its object name and opened through the meta object, so the test
        // needs no C++ type for it.
        QObject *sheet = root->findChild<QObject *>("sheet");
        if (sheet)
            QMetaObject::invokeMethod(sheet, "open");
        auto *model = sheet ? qvariant_cast<SummarySheetViewModel *>(sheet->property("model")) : nullptr;
        EXPECT_TRUE(model);
        if (model) {
            // From here on the sheet's toasts are recorded. This has to happen before a test
            // clicks something that shows one.
            model->setPrompts(&prompts);
            // Not loading is also true before a run has begun, so the wait asks for a result or an
            // error as well.
            EXPECT_TRUE(
                waitUntil([&] { return !model->loading() && (model->hasResult() || !model->error().isEmpty()); }));
        }
        return model;
    }
    QQuickItem *shown(const char *name) const
    {
        // The search starts at the window's content item and not at the QML root, because popups
        // live in an overlay beside the root and would not be found below it.
        return quicktest::findIn(view->contentItem(), QString::fromLatin1(name), true);
    }
    void click(const char *name)
    {
        QQuickItem *item = shown(name);
        ASSERT_TRUE(item) << name;
        // A sheet or menu may still be moving in. The centre is computed after that, so the click
        // hits the item where it comes to rest.
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item));
    }
    void snap(const QString &name) { quicktest::shotBoth(view.get(), QStringLiteral("summary"), name, *theme); }

    FakeTdControl &fake = fakeTd();
    QTemporaryDir dir;
    QTemporaryDir temp;
    std::shared_ptr<Preferences> clientPrefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<TdClient> client;
    LoopbackHttpServer service;
    // The default reply has a title, two bullets and a to-do line; the tests compare the view
    // model with these parts. A test that needs another reply assigns it before opening the sheet.
    LoopbackHttpServer::Response answer{200,
                                        completion("Title: Saturday hike\n- Meet at 8\n- Bring water\nTodo: pack")};
    // Counts the requests that reached the server, which is how a cached result is told from a new
    // one.
    int serviceCalls = 0;
    std::unique_ptr<SummaryController> summary;
    RecordingPrompts prompts;
    std::unique_ptr<QmlWarningGuard> guard;
};

TEST_F(SummarySheetScreen, CachedOnlyOnTheFirstRunAndEveryRangeAsksAgain)
{
    SummarySheetViewModel *model = openSheet();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->resultTitle(), "Saturday hike");
    EXPECT_EQ(model->bullets(), (QStringList{"Meet at 8", "Bring water"}));
    EXPECT_EQ(serviceCalls, 1);
    EXPECT_TRUE(shown("summaryCard"));
    snap("sheet-800x600");
    // The open sheet is resized and not opened again, so this adds no run and the count below is
    // still 1.
    view->resize(1920, 1080);
    snap("sheet-1920x1080");

    // A second sheet of the unchanged chat: from the cache, without a request.
    model = openSheet();
    ASSERT_TRUE(model && model->hasResult());
    EXPECT_EQ(serviceCalls, 1);

    click("rangeChip1");
    // The count goes from 1 to 2 for this range and to 3 on the way back to range 0, although
    // range 0 had a result before: the cache serves the first run of a sheet, not a change of
    // range.
    EXPECT_TRUE(waitUntil([&] { return model->hasResult(); }));
    EXPECT_EQ(model->range(), 1);
    EXPECT_EQ(serviceCalls, 2);
    click("rangeChip0");
    EXPECT_TRUE(waitUntil([&] { return model->hasResult(); }));
    EXPECT_EQ(serviceCalls, 3);
    // The request names the range.
    EXPECT_TRUE(service.requests().last().body.contains("Time range: 24h"));
}

TEST_F(SummarySheetScreen, CopyForwardShareAndSave)
{
    SummarySheetViewModel *model = openSheet();
    ASSERT_TRUE(model && model->hasResult());

    click("summaryCopy");
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("Saturday hike"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), model->shareText());
    // value(0) gives an empty string when no toast came, so the check fails without reading past
    // the end of the list.
    EXPECT_EQ(prompts.toasts.value(0), "summaryCopied");

    // Forward asks the window for a chat; the pick gets the share text as plain text.
    QObject *sheet = view->rootObject()->findChild<QObject *>("sheet");
    ASSERT_TRUE(sheet);
    // The spy looks the signal up by its text, which has to match the signature including the
    // brackets.
    const auto forwardAsked = quicktest::spyOn(sheet, "forwardRequested()");
    click("summaryForward");
    EXPECT_EQ(forwardAsked->count(), 1);
    // Nothing in this scene handles forwardRequested, so the test plays the window and reports the
    // picked chat itself.
    model->forwardTo(kFriends, "Friends");
    ASSERT_TRUE(waitUntil([&] { return !fake.requestsOf("sendMessage").isEmpty(); }));
    const QJsonObject sent = fake.requestsOf("sendMessage").last().request;
    EXPECT_EQ(sent["chat_id"].toInteger(), kFriends);
    // The text is nested twice because the message content holds a formatted text object, whose
    // own text field has the characters.
    EXPECT_EQ(sent["input_message_content"].toObject()["text"].toObject()["text"].toString(), model->shareText());
    EXPECT_FALSE(sent["input_message_content"].toObject()["text"].toObject().contains("entities"));
    EXPECT_TRUE(waitUntil([&] { return prompts.toasts.contains("Forwarded to Friends"); }));

    // Share: no share sheet here, so the save dialog; a place saves the image there.
    const QString target = temp.path() + "/saved.png";
    // The default platform is kept apart from the save dialog, which returns a path at once so
    // that no real dialog opens. It also notes the suggested name for the check below.
    SummaryImageFiles::Platform platform = SummaryImageFiles::Platform::defaults();
    QString suggested;
    platform.saveDialog = [&](QString, QString name, QString) -> QCoro::Task<QString> {
        suggested = name;
        co_return target;
    };
    model->setPlatform(platform);
    click("summaryShareImage");
    ASSERT_TRUE(waitUntil([&] { return prompts.toasts.contains("summaryShareImageSaved"); }));
    EXPECT_FALSE(model->sharing());
    EXPECT_TRUE(suggested.startsWith("vesk-summary-Team"));
    QFile png(target);
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    // Reads the eight bytes of a PNG signature and compares the first four, which tells an image
    // from an empty or half-made file.
    EXPECT_TRUE(png.read(8).startsWith("\x89PNG"));

    // A cancelled save shows nothing.
    platform.saveDialog = [](QString, QString, QString) -> QCoro::Task<QString> { co_return QString(); };
    model->setPlatform(platform);
    // The count is taken before the click, as toasts from the earlier steps are still in the list.
    const int toasts = prompts.toasts.size();
    click("summaryShareImage");
    ASSERT_TRUE(waitUntil([&] { return !model->sharing(); }));
    EXPECT_EQ(prompts.toasts.size(), toasts);
}

TEST_F(SummarySheetScreen, ErrorsShowTheirTextAndTheSetupLeadsToTheSettings)
{
    // A service error: its status, never its body.
    answer = {500, "internal trace: key=sk-loop"};
    SummarySheetViewModel *model = openSheet();
    ASSERT_TRUE(model);
    // error() keeps the reply body, while errorText(), which the sheet displays, stops after the
    // status: "HTTP 500: internal trace: key=sk-loop" is shown as "Summary failed: HTTP 500".
    EXPECT_EQ(model->error(), "HTTP 500: internal trace: key=sk-loop");
    EXPECT_EQ(model->errorText(), "Summary failed: HTTP 500");
    EXPECT_EQ(shown("summaryError")->property("text").toString(), "Summary failed: HTTP 500");
    EXPECT_TRUE(shown("summaryRetry"));
    EXPECT_TRUE(shown("summaryOpenSettingsAfterError"));
    snap("sheet-error");

    // Nothing in the past day: the empty text with Refresh and Done.
    answer = {200, completion("Title: x")};
    model = openSheet(kFriends);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->error(), "empty");
    EXPECT_TRUE(shown("summaryDone"));

    // Not set up: the notice with the default address and one button to the settings;
    // set up there, the sheet runs when they close.
    summary->restoreDefaults();
    model = openSheet(kFriends);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->error(), "not_configured");
    EXPECT_EQ(shown("summaryDefaultBaseUrl")->property("text").toString(), "https://ai.example/v1");
    EXPECT_FALSE(shown("summaryRetry"));
    snap("sheet-setup");
    click("summaryOpenSettings");
    ASSERT_TRUE(waitUntil([&] { return shown("summarySettingsView") != nullptr; }));
    snap("sheet-settings");
    // The setup is done on the controller and not by typing; the page's fields have their own
    // tests. Closing the popup is what makes the sheet try again.
    summary->setBaseUrl(service.baseUrl() + "/v1");
    summary->setApiKey("sk-loop");
    QObject *popup = view->rootObject()->findChild<QObject *>("summarySettingsPopup");
    ASSERT_TRUE(popup);
    QMetaObject::invokeMethod(popup, "close");
    // The change from "not_configured" to "empty" proves a new run: it got past the setup check
    // and then found no messages in kFriends.
    EXPECT_TRUE(waitUntil([&] { return model->error() == "empty"; }));
}

TEST_F(SummarySheetScreen, EntryMenuForAdministratorsOnlyLeadsToTheDailySheet)
{
    DailySummaryStore store(std::make_shared<MemoryPreferences>(), [this] { return client->activeSlot(); });
    // The store is a local of this test, so the shared pointer has to be cleared before the
    // function ends.
    DailySummaryStore::setShared(&store);
    const auto entry = [&](qint64 chatId) {
        return show(QStringLiteral("import Vesk.Summary\nItem {\n SummaryEntryMenu { objectName: \"entry\";"
                                   " chatId: %1; chatTitle: \"Team\" }\n ToastHost {}\n}\n")
                        .arg(chatId),
                    {800, 600});
    };
    // A member: the sheet at once.
    ASSERT_TRUE(entry(kFriends));
    // The range chip belongs to the sheet, so finding it shows that the sheet opened without a
    // step in between.
    EXPECT_TRUE(waitUntil([&] { return shown("rangeChip0") != nullptr; }));
    EXPECT_FALSE(shown("summaryMenuGenerate"));

    // An administrator: the menu, then the daily sheet.
    ASSERT_TRUE(entry(kGroup));
    ASSERT_TRUE(waitUntil([&] { return shown("summaryMenuGenerate") != nullptr; }));
    snap("entry-menu");
    click("summaryMenuSchedule");
    ASSERT_TRUE(waitUntil([&] { return shown("dailySummarySwitch") != nullptr; }));
    // The time row exists while the daily summary is on, so it is absent here and awaited after
    // the switch has been clicked.
    EXPECT_FALSE(shown("dailySummaryTimeRow"));
    click("dailySummarySwitch");
    EXPECT_TRUE(store.configFor(kGroup).enabled);
    ASSERT_TRUE(waitUntil([&] { return shown("dailySummaryTimeRow") != nullptr; }));
    snap("daily-sheet");
    click("dailySummaryTimeRow");
    ASSERT_TRUE(waitUntil([&] { return shown("hourTumbler") != nullptr; }));
    snap("daily-time-picker");
    QQuickItem *hours = shown("hourTumbler");
    QQuickItem *minutes = shown("minuteTumbler");
    ASSERT_TRUE(hours && minutes);
    // The index is set directly in place of a flick. Index 7 is hour 7 and index 5 is minute 5, so
    // both wheels count from 0 in steps of one.
    hours->setProperty("currentIndex", 7);
    minutes->setProperty("currentIndex", 5);
    click("dailySummaryTimeDone");
    EXPECT_TRUE(waitUntil([&] { return store.configFor(kGroup).hour == 7; }));
    EXPECT_EQ(store.configFor(kGroup).minute, 5);
    DailySummaryStore::setShared(nullptr);
}
