#pragma once

#include "support/quick_settle.h"
#include "theme/theme_controller.h"

#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace quicktest {

// The first item of the name in tree order (delegates included); with visibleOnly, hidden
// items and everything under them are skipped.
inline QQuickItem *findIn(QQuickItem *item, const QString &name, bool visibleOnly = false)
{
    if (!item || (visibleOnly && !item->isVisible()))
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findIn(child, name, visibleOnly))
            return found;
    }
    return nullptr;
}

// Every visible item of the name under the item, in tree order.
inline QList<QQuickItem *> findAll(QQuickItem *top, const char *name)
{
    QList<QQuickItem *> out;
    const QLatin1StringView wanted(name);
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!item || !item->isVisible())
            return;
        if (item->objectName() == wanted)
            out << item;
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(top);
    return out;
}

inline QPoint centreOf(const QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// A spy on a signal that a QML object declares, by its signature ("activated(int)").
inline std::unique_ptr<QSignalSpy> spyOn(QObject *object, const char *signature)
{
    const QMetaObject *meta = object->metaObject();
    return std::make_unique<QSignalSpy>(object, meta->method(meta->indexOfSignal(signature)));
}

// Writes the window to <output>/<subdir>/<name>.png and returns the image.
inline QImage shot(QQuickWindow *window, const QString &subdir, const QString &name)
{
    EXPECT_TRUE(waitUntilSettled(window)) << name.toStdString();
    const QImage image = window->grabWindow();
    const QString dir = qEnvironmentVariable("VESK_TEST_OUTPUT", QDir::tempPath()) + u'/' + subdir;
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + u'/' + name + QStringLiteral(".png"))) << name.toStdString();
    return image;
}

// Shots named <name>-light and <name>-dark; the theme is left in light mode.
inline void shotBoth(QQuickWindow *window, const QString &subdir, const QString &name, ThemeController &theme)
{
    theme.setMode(AppearanceMode::Light);
    shot(window, subdir, name + QStringLiteral("-light"));
    theme.setMode(AppearanceMode::Dark);
    shot(window, subdir, name + QStringLiteral("-dark"));
    theme.setMode(AppearanceMode::Light);
}

// Creates the component's root item with the properties and shows it in the view at the
// size; the item, or nullptr with a test failure. The view takes the component.
inline QQuickItem *showIn(QQuickView *view, QQmlComponent *component, const QVariantMap &properties, QSize size)
{
    if (component->isLoading()) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !component->isLoading(); }));
    }
    if (!component->isReady()) {
        ADD_FAILURE() << component->errorString().toStdString();
        return nullptr;
    }
    QObject *object = component->createWithInitialProperties(properties, view->engine()->rootContext());
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        ADD_FAILURE() << "no item: " << component->errorString().toStdString();
        delete object;
        return nullptr;
    }
    component->setParent(view);
    view->setContent(QUrl(), component, item);
    view->resize(size);
    item->setSize(QSizeF(size));
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
    return item;
}

} // namespace quicktest

// One offscreen Qt Quick window for screen tests: loads a view, finds its items by object
// name, drives mouse and keys, and writes screenshots under the build tree's test output.
class QuickView {
public:
    QuickView() : m_view(std::make_unique<QQuickView>())
    {
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_view->setColor(Qt::white);
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    }

    QQuickView *window() const { return m_view.get(); }
    QQmlEngine *engine() const { return m_view->engine(); }
    QQuickItem *root() const { return m_root; }

    // Shows the view at the URL (e.g. "qrc:/qt/qml/Vesk/Chats/ChatListScreen.qml") with its
    // initial properties; the root item, or nullptr with a test failure.
    QQuickItem *show(const QUrl &url, const QVariantMap &properties = {}, QSize size = {420, 320})
    {
        return m_root = quicktest::showIn(m_view.get(), new QQmlComponent(engine(), url), properties, size);
    }

    // Shows QML text (with its own imports).
    QQuickItem *showQml(const QByteArray &qml, const QVariantMap &properties = {}, QSize size = {420, 320})
    {
        auto *component = new QQmlComponent(engine());
        component->setData(qml, QUrl(QStringLiteral("qrc:/test/View.qml")));
        return m_root = quicktest::showIn(m_view.get(), component, properties, size);
    }

    void resize(QSize size)
    {
        m_view->resize(size);
        if (m_root)
            m_root->setSize(QSizeF(size));
    }

    template <typename T = QQuickItem> T *find(const char *name, bool visibleOnly = false) const
    {
        return qobject_cast<T *>(quicktest::findIn(m_view->contentItem(), QString::fromLatin1(name), visibleOnly));
    }
    QList<QQuickItem *> findAll(const char *name) const { return quicktest::findAll(m_view->contentItem(), name); }

    void click(const QQuickItem *item, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(m_view.get(), button, modifiers, quicktest::centreOf(item));
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(m_view.get(), k, modifiers); }

    QImage shot(const QString &subdir, const QString &name) { return quicktest::shot(m_view.get(), subdir, name); }
    void shotBoth(const QString &subdir, const QString &name, ThemeController &theme)
    {
        quicktest::shotBoth(m_view.get(), subdir, name, theme);
    }

private:
    std::unique_ptr<QQuickView> m_view;
    QQuickItem *m_root = nullptr;
};
