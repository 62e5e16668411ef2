#pragma once

#include "platform/preferences.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"

#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// Loads QML views offscreen over a fresh theme in memory, and writes screenshots under
// the build tree's test output.
class ViewTest : public testing::Test {
protected:
    void SetUp() override
    {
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
        display.reset();
        theme.reset();
    }

    // Shows the QML text (imports added) at the size; the root item, or nullptr.
    QQuickItem *show(const QString &body, QSize size = {420, 320})
    {
        const QString text = QStringLiteral(
            "import QtQuick\nimport QtQuick.Controls\nimport Vesk.Theme\nimport Vesk.Components\n") + body;
        auto *component = new QQmlComponent(view->engine(), view.get());
        component->setData(text.toUtf8(), QUrl(QStringLiteral("qrc:/test/View.qml")));
        if (!component->isReady()) {
            ADD_FAILURE() << component->errorString().toStdString();
            return nullptr;
        }
        QObject *object = component->create();
        auto *item = qobject_cast<QQuickItem *>(object);
        if (!item) {
            ADD_FAILURE() << "no item: " << component->errorString().toStdString();
            delete object;
            return nullptr;
        }
        view->setContent(QUrl(), component, item);
        view->resize(size);
        item->setSize(QSizeF(size));
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return item;
    }

    // An item by object name, through the visual tree (delegates included).
    template <typename T = QQuickItem>
    T *find(const char *name) const
    {
        return qobject_cast<T *>(findIn(view->contentItem(), QString::fromLatin1(name)));
    }
    static QQuickItem *findIn(QQuickItem *item, const QString &name)
    {
        if (!item)
            return nullptr;
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = findIn(child, name))
                return found;
        }
        return nullptr;
    }

    // Writes the window to <output>/components/<name>.png and returns the image.
    QImage shot(const QString &name)
    {
        QTest::qWait(50);
        const QImage image = view->grabWindow();
        const QString dir = qEnvironmentVariable("VESK_TEST_OUTPUT", QDir::tempPath()) + QStringLiteral("/components");
        QDir().mkpath(dir);
        EXPECT_TRUE(image.save(dir + u'/' + name + QStringLiteral(".png"))) << name.toStdString();
        return image;
    }

    // Shots in light and dark mode.
    void shotBoth(const QString &name)
    {
        theme->setMode(AppearanceMode::Light);
        shot(name + QStringLiteral("-light"));
        theme->setMode(AppearanceMode::Dark);
        shot(name + QStringLiteral("-dark"));
        theme->setMode(AppearanceMode::Light);
    }

    QPoint centreOf(QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<DisplaySettings> display;
    std::unique_ptr<QQuickView> view;
};
