/*
 * Puts a working main tab view at the disposal of tests: SetUp loads a scripted world into a fake
 * TDLib and starts a client on it, and showTabs then builds the model and the QML view. Helpers
 * that use the root item need showTabs first; calling it again replaces the view and its model.
 * The rest finds shown items, sends input and reads how many pages a tab's navigator holds.
 */
#pragma once

#include "app/shell/main_tab_view_model.h"
#include "app/td_client_providers.h"
#include "auth/api_credentials_config.h"
#include "chats/chat_list_controller.h"
#include "components/client_context.h"
#include "components/view_fixture.h"
#include "desktop/unread_badge_model.h"
#include "notifications/chat_deep_link_controller.h"
#include "support/await_task.h"
#include "support/fake_td.h"
#include "support/test_wait.h"
#include "td_objects.h"
#include "tdlib/td_client.h"
#include "world_builder.h"
#include "world_ids.h"

#include <QQuickItem>
#include <QTemporaryDir>

// The main tab view over the scripted world, in a window of its own.
class MainTabViewTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        fakeTd().world().load(standardWorld());
        ApiCredentialsConfig::save(*prefs, {true, 12345, QStringLiteral("0123456789abcdef0123456789abcdef")});
        client = std::make_unique<TdClient>(TdClientProviders::options(prefs, dir.path()));
        awaitTask(client->start());
        // Tests compare badge numbers right after showTabs, so the client's unread counts must
        // have arrived by then.
        ASSERT_TRUE(waitUntil([&] { return client->unreadCountsForActiveSlot().messageCount > 0; }));
        unread = std::make_unique<UnreadBadgeModel>(client.get());
        unread->start();
        // The controller outlives each test; a chat request left pending would open in the next
        // view.
        ChatDeepLinkController::shared().consumePending();
    }

    void TearDown() override
    {
        // The view's bindings read the model, so the view goes first, and both go before the
        // client shuts down.
        view.reset();
        model.reset();
        ChatDeepLinkController::shared().consumePending();
        client->shutdown();
        ViewTest::TearDown();
    }

    QQuickItem *showTabs(QSize size = {420, 720})
    {
        // A view shown before goes first: its bindings read the model that the new one replaces.
        delete view->rootObject();
        model = std::make_unique<MainTabViewModel>(client.get(), prefs);
        model->setDisplay(display.get());
        model->setTheme(theme.get());
        model->setUnread(unread.get());
        ClientContext::install(*view->engine(), client.get());
        auto *component = new QQmlComponent(view->engine(), view.get());
        component->setData("import Vesk.App.Shell\nMainTabView {}", QUrl(QStringLiteral("qrc:/test/Tabs.qml")));
        if (!component->isReady()) {
            // ASSERT macros cannot be used in a function that returns a value, so the failure is
            // recorded and null returned for the caller to check.
            ADD_FAILURE() << component->errorString().toStdString();
            return nullptr;
        }
        // The model is passed as an initial property so that the bindings find it at their first
        // evaluation.
        auto *item = qobject_cast<QQuickItem *>(
            component->createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(model.get())}}));
        if (!item) {
            ADD_FAILURE() << component->errorString().toStdString();
            return nullptr;
        }
        view->setContent(QUrl(), component, item);
        view->resize(size);
        item->setSize(QSizeF(size));
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return item;
    }

    QQuickItem *root() const { return view->rootObject(); }
    void closeTopPage()
    {
        QVariant nothingLeft;
        QMetaObject::invokeMethod(root(), "onWillPop", Q_RETURN_ARG(QVariant, nothingLeft));
    }
    QObject *navigator(int index) const
    {
        // Functions written in QML without types take and return QVariant, so the invocation must
        // use that type on both sides.
        QVariant result;
        QMetaObject::invokeMethod(root(), "navigatorOf", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, index));
        return result.value<QObject *>();
    }
    int depth(int index) const
    {
        QObject *nav = navigator(index);
        // A tab not yet selected has no navigator and counts as 0; one showing its first page
        // counts as 1.
        return nav ? nav->property("depth").toInt() : 0;
    }
    // The shown item of that name (the tab bar of the shown tab, not a hidden one's).
    QQuickItem *shown(const char *name) const { return findShown(view->contentItem(), QString::fromLatin1(name)); }
    static QQuickItem *findShown(QQuickItem *item, const QString &name)
    {
        // An invisible item ends the search of its whole subtree, which keeps out same-named items
        // in hidden tabs. Otherwise the first match in depth-first child order wins.
        if (!item || !item->isVisible())
            return nullptr;
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = findShown(child, name))
                return found;
        }
        return nullptr;
    }
    void tap(const char *name)
    {
        QQuickItem *item = shown(name);
        ASSERT_TRUE(item) << name;
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, centreOf(item));
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(view.get(), Qt::Key(key), modifiers);
    }
    void openChat(qint64 chatId, const QString &title)
    {
        // Call this from the chat list, where the depth is 1, so that reaching 2 shows that the
        // chat has opened.
        ChatDeepLinkController::shared().openChat(chatId, std::nullopt, title);
        ASSERT_TRUE(waitUntil([&] { return depth(MainTabViewModel::Messages) == 2; }));
    }

    // Members are destroyed in reverse order: the models before the client they point to, and the
    // directory, which holds the client's files, last.
    QTemporaryDir dir;
    std::unique_ptr<TdClient> client;
    std::unique_ptr<UnreadBadgeModel> unread;
    std::unique_ptr<MainTabViewModel> model;
};
