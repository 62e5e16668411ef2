// The summary settings page offscreen: the default-key mask, an own key, the base address
// and model saved at every keystroke, and Restore defaults.
#include "components/view_fixture.h"
#include "platform/preferences.h"
#include "settings/proxy_secret_store.h"
#include "summary/summary_controller.h"
#include "summary/summary_settings_view_model.h"
#include "support/await_task.h"
#include "support/qml_warning_guard.h"

namespace {

// The deployment comes with a key of its own, so without an own key the page starts on the mask
// and isUsingBuiltinApiKey() is true.
const SummaryController::Deployment kDeployment{"https://ai.example/v1", "built-in-key"};

} // namespace

// Each test gets a new controller over its own memory secret store, published through setShared()
// before a page is shown. The tests then compare three places: the text in the field, the
// controller, and the secret store behind it.
class SummarySettingsScreen : public ViewTest {
protected:
    void SetUp() override
    {
        // Made before the view and read again after the view is gone, so QML warnings from
        // creation and destruction count as well as those in between.
        guard = std::make_unique<QmlWarningGuard>();
        ViewTest::SetUp();
        controller = std::make_unique<SummaryController>(prefs, secrets, kDeployment);
        // Loading the secrets is a task. It has to end before the controller is published, or the
        // page could come up while the key is still being read.
        awaitTask(controller->loadSecrets());
        SummaryController::setShared(controller.get());
    }
    void TearDown() override
    {
        // The view goes first because its page works with the shared controller. The shared
        // pointer is cleared before the controller is destroyed, so it does not dangle.
        ViewTest::TearDown();
        SummaryController::setShared(nullptr);
        controller.reset();
        EXPECT_TRUE(QmlWarningGuard::list().isEmpty()) << guard->text().toStdString();
        guard.reset();
    }
    QQuickItem *showPage(QSize size = {800, 600})
    {
        QQuickItem *root = show(QStringLiteral("import Vesk.Summary\nItem {\n StackView { anchors.fill: parent;"
                                               " initialItem: SummarySettingsView {} }\n}\n"),
                                size);
        QQuickItem *page = find("summarySettingsView");
        // A missing page gives a null model, and so does a property of another type. This is an
        // EXPECT because an ASSERT cannot be used in a function that returns a value.
        model = page ? qvariant_cast<SummarySettingsViewModel *>(page->property("model")) : nullptr;
        EXPECT_TRUE(model);
        return root;
    }
    QQuickItem *input(const char *field) const
    {
        QQuickItem *item = find(field);
        return item ? findIn(item, QStringLiteral("fieldInput")) : nullptr;
    }
    void click(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        // The centre of the item is taken after the layout has settled; a click computed earlier
        // could land beside a moved item.
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item));
    }
    // Types into the field as the user does: focus, select nothing, keys.
    void typeInto(const char *field, const QString &text, bool clearFirst = true)
    {
        QQuickItem *in = input(field);
        ASSERT_TRUE(in);
        in->forceActiveFocus();
        if (clearFirst) {
            // One edit that empties the field.
            QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(view.get(), Qt::Key_Backspace);
            EXPECT_TRUE(in->property("text").toString().isEmpty());
        }
        // Each character is an edit of its own, so "llama3" passes through "l", "ll" and so on.
        // Characters outside Latin-1 turn into 0 here, so the text must stay within it.
        for (const QChar c : text)
            QTest::keyClick(view.get(), c.toLatin1());
    }

    // Shared with the controller, so a test can read what was really stored.
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::unique_ptr<SummaryController> controller;
    std::unique_ptr<QmlWarningGuard> guard;
    // Taken from the shown page and not owned; null until showPage() has found one.
    SummarySettingsViewModel *model = nullptr;
};

TEST_F(SummarySettingsScreen, DefaultKeyMaskThenOwnKeyBaseAddressAndModel)
{
    ASSERT_TRUE(showPage());
    quicktest::shotBoth(view.get(), QStringLiteral("summary"), QStringLiteral("settings-800x600"), *theme);
    QQuickItem *key = input("apiKeyField");
    ASSERT_TRUE(key);
    // The mask: empty, read-only; typing reaches nothing.
    EXPECT_TRUE(key->property("text").toString().isEmpty());
    EXPECT_TRUE(key->property("readOnly").toBool());
    // Calling the model directly bypasses the read-only field, so this checks that the model
    // itself refuses text while the mask is up.
    model->setApiKeyText("typed-through-the-mask");
    EXPECT_TRUE(controller->isUsingBuiltinApiKey());

    // Off, then a tap on the mask and an own key: stored, and the feature is on again.
    controller->setEnabled(false);
    click(key);
    EXPECT_FALSE(key->property("readOnly").toBool());
    EXPECT_TRUE(key->hasActiveFocus());
    typeInto("apiKeyField", "sk-own", false);
    EXPECT_EQ(controller->apiKey(), std::optional<QString>("sk-own"));
    EXPECT_TRUE(controller->enabled());
    EXPECT_EQ(awaitTask(secrets->read("summary.apiKey")).value_or(QString()), "sk-own");
    // Emptying the field keeps the own key.
    typeInto("apiKeyField", "");
    EXPECT_EQ(controller->apiKey(), std::optional<QString>("sk-own"));

    // The base address: trailing "/" cut in the controller, the field keeps the text; empty
    // stores the default while the field stays empty.
    typeInto("baseUrlField", "https://my.example/v1/");
    EXPECT_EQ(controller->baseUrl(), "https://my.example/v1");
    EXPECT_EQ(input("baseUrlField")->property("text").toString(), "https://my.example/v1/");
    typeInto("baseUrlField", "");
    EXPECT_EQ(controller->baseUrl(), kDeployment.baseUrl);
    EXPECT_TRUE(input("baseUrlField")->property("text").toString().isEmpty());

    typeInto("modelField", "llama3");
    EXPECT_EQ(controller->model(), "llama3");
    typeInto("modelField", "");
    EXPECT_EQ(controller->model(), "gemma4");
}

TEST_F(SummarySettingsScreen, RestoreDefaultsResetsEveryFieldAndBringsBackTheMask)
{
    // The values are set before the page exists, so the fields must take their first text from the
    // controller.
    controller->setApiKey("sk-own");
    controller->setBaseUrl("https://my.example/v1");
    controller->setModel("llama3");
    controller->setEnabled(false);
    ASSERT_TRUE(showPage());
    EXPECT_EQ(input("apiKeyField")->property("text").toString(), "sk-own");
    EXPECT_EQ(input("baseUrlField")->property("text").toString(), "https://my.example/v1");
    click(find("restoreDefaultsRow"));
    // The reset need not be complete when the click returns; the checks after this line depend on
    // the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller->isUsingBuiltinApiKey(); }));
    EXPECT_TRUE(controller->enabled());
    EXPECT_EQ(controller->model(), "gemma4");
    EXPECT_EQ(input("baseUrlField")->property("text").toString(), kDeployment.baseUrl);
    EXPECT_EQ(input("modelField")->property("text").toString(), "gemma4");
    EXPECT_TRUE(input("apiKeyField")->property("text").toString().isEmpty());
    EXPECT_TRUE(input("apiKeyField")->property("readOnly").toBool());
    // The switch row follows the controller.
    click(find("summaryEnableRow"));
    EXPECT_FALSE(controller->enabled());
}
