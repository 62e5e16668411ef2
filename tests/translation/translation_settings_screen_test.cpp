// The translation settings page offscreen: the switch, the service and target pickers, and
// a message translated afterwards through the chosen service on loopback.
#include "components/view_fixture.h"
#include "platform/preferences.h"
#include "settings/proxy_secret_store.h"
#include "support/await_task.h"
#include "support/loopback_http_server.h"
#include "support/qml_warning_guard.h"
#include "translation/translation_api.h"
#include "translation/translation_controller.h"
#include "translation/translation_settings_view_model.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace std::chrono_literals;

// Runs the page against a real controller over the fixture's prefs and an in-memory secret store.
// The warning guard is made before anything else and checked after everything else is gone, so QML
// warnings raised while the page loads or is torn down also fail the test.
class TranslationSettingsScreen : public ViewTest {
protected:
    void SetUp() override
    {
        guard = std::make_unique<QmlWarningGuard>();
        ViewTest::SetUp();
        // setShared takes a raw pointer and ownership stays with the fixture, so a test that
        // replaces the controller must call setShared again before it shows the page.
        controller = std::make_unique<TranslationController>(prefs, std::make_shared<MemorySecretStore>());
        TranslationController::setShared(controller.get());
    }
    void TearDown() override
    {
        ViewTest::TearDown();
        // The view goes first, then the shared pointer is cleared, then the controller is deleted,
        // so the pointer is not left on a dead object.
        TranslationController::setShared(nullptr);
        controller.reset();
        EXPECT_TRUE(QmlWarningGuard::list().isEmpty()) << guard->text().toStdString();
        guard.reset();
    }

    // Returns the root item so that callers can assert the QML loaded. The page itself is looked
    // up by name and kept in page.
    QQuickItem *showPage(QSize size = {800, 600})
    {
        QQuickItem *root = show(QStringLiteral("import Vesk.Translation\nItem {\n StackView { anchors.fill: parent;"
                                               " initialItem: TranslationSettingsView {} }\n}\n"),
                                size);
        page = find("translationSettingsView");
        return root;
    }
    // Waits before the click so that the centre is computed from the final layout, and afterwards
    // so that the caller sees its result. A failed ASSERT here leaves only this helper; the test
    // body goes on.
    void click(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item));
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    }
    // Searches the whole window, so it sees the rows of whichever picker is open and gives an
    // empty list when none is. Only rows that exist as items are found, which for a long list can
    // be fewer than the model holds.
    QStringList rowTitles() const
    {
        QStringList out;
        for (QQuickItem *row : quicktest::findAll(view->contentItem(), "pickerRow"))
            out << row->property("title").toString();
        return out;
    }
    QStringList checkedTitles() const
    {
        QStringList out;
        for (QQuickItem *row : quicktest::findAll(view->contentItem(), "pickerRow"))
            if (row->property("selected").toBool())
                out << row->property("title").toString();
        return out;
    }
    // A missing row or label gives an empty string, so comparing with a real name also proves that
    // the row is there.
    QString detailOf(const char *rowName) const
    {
        QQuickItem *row = find(rowName);
        QQuickItem *detail = row ? findIn(row, QStringLiteral("rowDetail")) : nullptr;
        return detail ? detail->property("text").toString() : QString();
    }

    std::unique_ptr<TranslationController> controller;
    QQuickItem *page = nullptr;
    std::unique_ptr<QmlWarningGuard> guard;
};

TEST_F(TranslationSettingsScreen, SwitchServiceAndLanguageAreSavedAtOnceAndUsedForTranslation)
{
    // The handler gives the same answer for any path, so the translated text alone does not prove
    // the address; the path is checked at the end.
    LoopbackHttpServer server;
    server.setHandler([](const LoopbackHttpServer::Request &) {
        return std::optional(LoopbackHttpServer::Response{
            200, QJsonDocument(QJsonObject{{"translation", "Hallo Welt"}}).toJson(QJsonDocument::Compact)});
    });
    // The controller from SetUp was built before this address was stored, so a second one is built
    // over the same prefs.
    prefs->setString("translation.lingvaEndpoint", server.baseUrl() + "/lingva");
    controller = std::make_unique<TranslationController>(prefs, std::make_shared<MemorySecretStore>());
    TranslationController::setShared(controller.get());

    ASSERT_TRUE(showPage());
    quicktest::shotBoth(view.get(), QStringLiteral("translation"), QStringLiteral("settings-800x600"), *theme);

    // The switch writes at once.
    click(find("translationSwitchRow"));
    EXPECT_TRUE(controller->enabled());
    EXPECT_EQ(prefs->getBool("translation.enabled"), true);

    // This host has no on-device service: four rows, the current one checked.
    click(find("translationServiceRow"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowTitles().size() == 4; }));
    EXPECT_EQ(rowTitles(), (QStringList{"Telegram Translation", "MyMemory", "Lingva", "LibreTranslate"}));
    EXPECT_EQ(checkedTitles(), QStringList{"Telegram Translation"});
    quicktest::shotBoth(view.get(), QStringLiteral("translation"), QStringLiteral("service-picker"), *theme);
    const QList<QQuickItem *> services = quicktest::findAll(view->contentItem(), "pickerRow");
    // Index 2 is Lingva in the order asserted above.
    click(services.at(2));
    EXPECT_EQ(controller->provider(), TranslationProvider::lingva);
    EXPECT_EQ(prefs->getString("translation.provider"), "lingva");
    EXPECT_EQ(detailOf("translationServiceRow"), "Lingva");
    // No rows left means that picking a service has closed the picker.
    EXPECT_TRUE(rowTitles().isEmpty());

    click(find("translationTargetRow"));
    // Climbs from any row to the list view that holds it. With no rows, value(0) is null, the loop
    // does not run and the assertion below fails.
    QQuickItem *list = quicktest::findAll(view->contentItem(), "pickerRow").value(0);
    while (list && !list->inherits("QQuickListView"))
        list = list->parentItem();
    ASSERT_TRUE(list);
    // The count comes from the model, so it includes languages scrolled out of sight.
    EXPECT_EQ(list->property("count").toInt(), 19);
    quicktest::shotBoth(view.get(), QStringLiteral("translation"), QStringLiteral("language-picker"), *theme);
    // German is row 6 of the table.
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 6), Q_ARG(int, 0));
    // A list view creates items only around its visible part, so the rows are collected again
    // after the scroll. Searching by title still works if the row lands at another place in the
    // result.
    QQuickItem *german = nullptr;
    for (QQuickItem *row : quicktest::findAll(view->contentItem(), "pickerRow"))
        if (row->property("title").toString() == "Deutsch")
            german = row;
    ASSERT_TRUE(german);
    click(german);
    EXPECT_EQ(controller->targetLanguageCode(), "de");
    EXPECT_EQ(detailOf("translationTargetRow"), "Deutsch");

    // What the conversation asks with: the chosen service at its address, in the chosen language.
    TranslationServiceOptions options = TranslationServiceOptions::from(*controller);
    options.limits = {5s, 5s, 5s};
    EXPECT_EQ(awaitTask(ThirdPartyTranslationApi::translate("Hello world", controller->targetLanguageCode(), options)),
              "Hallo Welt");
    // Asserted before indexing. One request in total also shows that opening the page and picking
    // a service sent nothing to the server.
    ASSERT_EQ(server.requests().size(), 1);
    // The stored address ends in /lingva, the API path is appended to it, de comes from the picked
    // row, and the space in the text becomes %20.
    EXPECT_EQ(server.requests()[0].path, "/lingva/api/v1/autodetect/de/Hello%20world");
}

TEST_F(TranslationSettingsScreen, PickerRowsFollowTheHostAndTheStoredTarget)
{
    // Before the host answers, the four rows that do not depend on it; on-device ones only
    // when the host offers them.
    EXPECT_EQ(TranslationSettingsViewModel::listed({}).size(), 4);
    // The four rows that are listed for any host, plus the one this host offers.
    EXPECT_EQ(TranslationSettingsViewModel::listed({TranslationProvider::iosSystem}).size(), 5);
    TranslationSettingsViewModel model(controller.get());
    EXPECT_EQ(model.providers().size(), 4);

    // A target outside the table: the first row's label, no row checked.
    prefs->setString("translation.targetLanguage", "pl");
    controller = std::make_unique<TranslationController>(prefs, std::make_shared<MemorySecretStore>());
    TranslationController::setShared(controller.get());
    ASSERT_TRUE(showPage());
    EXPECT_EQ(detailOf("translationTargetRow"), "简体中文");
    click(find("translationTargetRow"));
    EXPECT_TRUE(checkedTitles().isEmpty());
    // An unknown code changes nothing.
    model.pickLanguage("xx");
    EXPECT_EQ(controller->targetLanguageCode(), "pl");
}
