/*
 * Shows the chat list screen in a QuickView above the base fixture's model and fake TDLib client,
 * so that tests click items and then check requests, model rows and signals. SetUp works upwards
 * from the scripted world to the view, and showScreen fills the view and waits for the list; the
 * find, click and key helpers need a scene to be there first. Binding loops arrive through a
 * process-wide message handler and are kept in a static list, which SetUp empties and TearDown
 * checks.
 */
#pragma once

#include "chat_list_fixture.h"

#include "support/quick_view.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"
#include "world_builder.h"
#include "world_ids.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <cstdio>

// The chat list screen offscreen over the scripted account world, with a fresh theme in
// memory; screenshots go to <test output>/chats. A QML binding loop reported while a test
// runs fails it.
class ChatListScreenTest : public ChatListTest {
protected:
    void SetUp() override
    {
        // The list is static and outlives the fixture object, so without this a loop from one test
        // would fail the next one too.
        bindingLoops().clear();
        s_previousHandler = qInstallMessageHandler(&ChatListScreenTest::recordMessage);
        fake.world().load(standardWorld());
        installed = true;
        ChatListTest::SetUp();
        ASSERT_TRUE(waitUntil([&] { return client->latestChatFoldersUpdate().has_value(); }));
        // Stored before ThemeController is built from the same preferences, so that it can start
        // from this mode.
        prefs->setString(QStringLiteral("appearanceMode"), QStringLiteral("light"));
        theme = std::make_unique<ThemeController>(prefs);
        display = std::make_unique<DisplaySettings>(prefs);
        quick = std::make_unique<QuickView>();
    }

    void TearDown() override
    {
        // The scene holds the model as `vm`, so it goes before the base teardown and the settings
        // objects. The handler is put back last: a loop reported while these are destroyed still
        // fails the test.
        quick.reset();
        ChatListTest::TearDown();
        display.reset();
        theme.reset();
        qInstallMessageHandler(s_previousHandler);
        EXPECT_TRUE(bindingLoops().isEmpty()) << bindingLoops().join(u'\n').toStdString();
    }

    QQuickView *window() const { return quick->window(); }

    // The screen (with a toast overlay) over a started model whose whole main list has
    // loaded; the screen item, or nullptr.
    QQuickItem *showScreen(QSize size = {420, 720})
    {
        ChatListViewModel &m = appear();
        QQuickItem *host = quick->showQml(QByteArrayLiteral(R"(
            import QtQuick
            import Vesk.Components
            import Vesk.Chats
            Item {
                id: host
                required property ChatListViewModel vm
                property alias screen: screen
                ChatListScreen { id: screen; objectName: "screen"; anchors.fill: parent; viewModel: host.vm; controller: ChatListController {} }
                ToastHost {}
            })"),
                                          {{QStringLiteral("vm"), QVariant::fromValue(&m)}}, size);
        if (!host)
            return nullptr;
        EXPECT_TRUE(waitUntil([&] { return m.count() > 0 && !m.isInitialLoading(); }));
        // Asks for further pages; the wait below then requires the model to hold the same ids, in
        // the same order, as the world's main list.
        for (int i = 0; i < 3; ++i)
            m.loadMore();
        EXPECT_TRUE(waitUntil([&] { return ids(m) == fake.world().chatIds(td::chatListMain()); }));
        settle();
        return host->property("screen").value<QQuickItem *>();
    }

    // The row item of a chat, when it is built.
    QQuickItem *rowOf(qint64 chatId) const
    {
        // Looks through built rows, so a chat scrolled far away gives nullptr although the model
        // has it; scroll to it first.
        for (QQuickItem *row : findAll("chatRow")) {
            const QVariant r = row->property("row");
            if (r.value<QObject *>() && r.value<QObject *>()->property("chatId").toLongLong() == chatId)
                return row;
        }
        return nullptr;
    }
    // The visible item of the name under another item.
    static QQuickItem *findUnder(QQuickItem *top, const char *name)
    {
        return quicktest::findIn(top, QString::fromLatin1(name), true);
    }

    void click(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton) { quick->click(item, button); }
    void key(Qt::Key k) { quick->key(k); }
    // The first visible item of the name.
    template <typename T = QQuickItem> T *find(const char *name) const { return quick->find<T>(name, true); }
    QList<QQuickItem *> findAll(const char *name) const { return quick->findAll(name); }
    void shotBoth(const QString &name) { quick->shotBoth(QStringLiteral("chats"), name, *theme); }
    static std::unique_ptr<QSignalSpy> spyOn(QObject *object, const char *signature)
    {
        return quicktest::spyOn(object, signature);
    }

    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<DisplaySettings> display;
    std::unique_ptr<QuickView> quick;

private:
    static QStringList &bindingLoops()
    {
        static QStringList loops;
        return loops;
    }
    // Static because qInstallMessageHandler takes a plain function pointer, which is also why the
    // list and the previous handler are static.
    static void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (message.contains(QLatin1StringView("Binding loop")))
            bindingLoops() << message;
        // Messages are passed on, so recording loops does not hide other warnings from the test
        // output.
        if (s_previousHandler)
            s_previousHandler(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qPrintable(message));
    }
    static inline QtMessageHandler s_previousHandler = nullptr;
};
