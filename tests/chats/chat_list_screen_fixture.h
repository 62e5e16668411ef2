#pragma once

#include "chat_list_fixture.h"

#include "theme/display_settings.h"
#include "theme/theme_controller.h"
#include "world_builder.h"
#include "world_ids.h"

#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

// The chat list screen offscreen over the scripted account world, with a fresh theme in
// memory; screenshots go to <test output>/chats.
class ChatListScreenTest : public ChatListTest {
protected:
    void SetUp() override
    {
        fake.world().load(standardWorld());
        installed = true;
        ChatListTest::SetUp();
        ASSERT_TRUE(waitUntil([&] { return client->latestChatFoldersUpdate().has_value(); }));
        prefs->setString(QStringLiteral("appearanceMode"), QStringLiteral("light"));
        theme = std::make_unique<ThemeController>(prefs);
        display = std::make_unique<DisplaySettings>(prefs);
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view->setColor(Qt::white);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
    }

    void TearDown() override
    {
        view.reset();
        ChatListTest::TearDown();
        display.reset();
        theme.reset();
    }

    // Shows a view of Vesk.Chats with the properties; the root item, or nullptr.
    QQuickItem *showView(const QString &type, const QVariantMap &properties, QSize size = {420, 720})
    {
        QQmlComponent component(view->engine(), QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Chats/%1.qml").arg(type)));
        if (!component.isReady()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        QObject *object = component.createWithInitialProperties(properties, view->engine()->rootContext());
        auto *item = qobject_cast<QQuickItem *>(object);
        if (!item) {
            ADD_FAILURE() << "no item: " << component.errorString().toStdString();
            delete object;
            return nullptr;
        }
        view->setContent(QUrl(), nullptr, item);
        view->resize(size);
        item->setSize(QSizeF(size));
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return item;
    }

    // The screen (with a toast overlay) over a started model whose whole main list has
    // loaded; the screen item, or nullptr.
    QQuickItem *showScreen(QSize size = {420, 720})
    {
        ChatListViewModel &m = appear();
        QQmlComponent component(view->engine());
        component.setData(QByteArrayLiteral(R"(
            import QtQuick
            import Vesk.Components
            import Vesk.Chats
            Item {
                id: host
                required property ChatListViewModel vm
                property alias screen: screen
                ChatListScreen { id: screen; objectName: "screen"; anchors.fill: parent; viewModel: host.vm; controller: ChatListController {} }
                ToastHost {}
            })"), QUrl(QStringLiteral("qrc:/test/Host.qml")));
        QObject *object = component.createWithInitialProperties({{QStringLiteral("vm"), QVariant::fromValue(&m)}});
        auto *host = qobject_cast<QQuickItem *>(object);
        if (!host) {
            ADD_FAILURE() << component.errorString().toStdString();
            delete object;
            return nullptr;
        }
        view->setContent(QUrl(), nullptr, host);
        view->resize(size);
        host->setSize(QSizeF(size));
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        EXPECT_TRUE(waitUntil([&] { return m.count() > 0 && !m.isInitialLoading(); }));
        for (int i = 0; i < 3; ++i)
            m.loadMore();
        EXPECT_TRUE(waitUntil([&] { return ids(m) == fake.world().chatIds(td::chatListMain()); }));
        settle();
        return host->property("screen").value<QQuickItem *>();
    }

    // The row item of a chat, when it is built.
    QQuickItem *rowOf(qint64 chatId) const
    {
        for (QQuickItem *row : findAll("chatRow")) {
            const QVariant r = row->property("row");
            if (r.value<QObject *>() && r.value<QObject *>()->property("chatId").toLongLong() == chatId)
                return row;
        }
        return nullptr;
    }
    void click(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(view.get(), button, {}, centreOf(item));
    }
    void key(Qt::Key k)
    {
        QTest::keyClick(view.get(), k);
    }

    template <typename T = QQuickItem>
    T *find(const char *name) const
    {
        return qobject_cast<T *>(findIn(view->contentItem(), QString::fromLatin1(name)));
    }
    static QQuickItem *findIn(QQuickItem *item, const QString &name)
    {
        if (!item)
            return nullptr;
        if (item->objectName() == name && item->isVisible())
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = findIn(child, name))
                return found;
        }
        return nullptr;
    }
    // Every visible item of the name, in tree order.
    QList<QQuickItem *> findAll(const char *name) const
    {
        QList<QQuickItem *> out;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (!item || !item->isVisible())
                return;
            if (item->objectName() == QLatin1StringView(name))
                out << item;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(view->contentItem());
        return out;
    }

    QImage shot(const QString &name)
    {
        QTest::qWait(50);
        const QImage image = view->grabWindow();
        const QString dir = qEnvironmentVariable("VESK_TEST_OUTPUT", QDir::tempPath()) + QStringLiteral("/chats");
        QDir().mkpath(dir);
        EXPECT_TRUE(image.save(dir + u'/' + name + QStringLiteral(".png"))) << name.toStdString();
        return image;
    }
    void shotBoth(const QString &name)
    {
        theme->setMode(AppearanceMode::Light);
        shot(name + QStringLiteral("-light"));
        theme->setMode(AppearanceMode::Dark);
        shot(name + QStringLiteral("-dark"));
        theme->setMode(AppearanceMode::Light);
    }
    // A spy on a signal the QML view declares, by its signature.
    static std::unique_ptr<QSignalSpy> spyOn(QObject *object, const char *signature)
    {
        const QMetaObject *meta = object->metaObject();
        return std::make_unique<QSignalSpy>(object, meta->method(meta->indexOfSignal(signature)));
    }
    QPoint centreOf(QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<DisplaySettings> display;
    std::unique_ptr<QQuickView> view;
};
