#pragma once

#include "platform/preferences.h"
#include "support/quick_view.h"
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
        const QString text
            = QStringLiteral("import QtQuick\nimport QtQuick.Controls\nimport Vesk.Theme\nimport Vesk.Components\n")
            + body;
        auto *component = new QQmlComponent(view->engine());
        component->setData(text.toUtf8(), QUrl(QStringLiteral("qrc:/test/View.qml")));
        return quicktest::showIn(view.get(), component, {}, size);
    }

    // An item by object name, through the visual tree (delegates included).
    template <typename T = QQuickItem> T *find(const char *name) const
    {
        return qobject_cast<T *>(findIn(view->contentItem(), QString::fromLatin1(name)));
    }
    static QQuickItem *findIn(QQuickItem *item, const QString &name) { return quicktest::findIn(item, name); }

    // Writes the window to <output>/components/<name>.png and returns the image.
    QImage shot(const QString &name) { return quicktest::shot(view.get(), QStringLiteral("components"), name); }

    // Shots in light and dark mode.
    void shotBoth(const QString &name) { quicktest::shotBoth(view.get(), QStringLiteral("components"), name, *theme); }

    QPoint centreOf(QQuickItem *item) const { return quicktest::centreOf(item); }

    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<DisplaySettings> display;
    std::unique_ptr<QQuickView> view;
};
