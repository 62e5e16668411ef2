#pragma once

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>

#include "support/quick_settle.h"
#include "theme/theme_controller.h"

// Writes a picture of the window under the test output folder; gives its path.
inline QString writeScreenshot(QQuickWindow &window, const QString &name)
{
    const QString root
        = qEnvironmentVariable("VESK_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/vesk-test-output"));
    const QString dir = root + QStringLiteral("/host");
    QDir().mkpath(dir);
    const QString path = dir + u'/' + name + QStringLiteral(".png");
    window.grabWindow().save(path);
    return path;
}

// Pictures of the window at 800x600 and 1920x1080, light and dark
// (<name>-800x600-light.png ...); the window's size and the theme's mode come back after.
inline void writeScreenshotSet(QQuickWindow &window, const QString &name)
{
    ThemeController *theme = ThemeController::current();
    const QSize before = window.size();
    const AppearanceMode::Value mode = theme ? theme->mode() : AppearanceMode::Light;
    for (const QSize size : {QSize(800, 600), QSize(1920, 1080)}) {
        window.resize(size);
        (void)QTest::qWaitFor([&] { return window.contentItem()->size() == QSizeF(size); }, 2000);
        for (const AppearanceMode::Value m : {AppearanceMode::Light, AppearanceMode::Dark}) {
            if (theme)
                theme->setMode(m);
            // Lets bindings, layouts and colour animations settle.
            (void)quicktest::waitUntilSettled(&window);
            writeScreenshot(window,
                            QStringLiteral("%1-%2x%3-%4")
                                .arg(name)
                                .arg(size.width())
                                .arg(size.height())
                                .arg(m == AppearanceMode::Dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
    }
    if (theme)
        theme->setMode(mode);
    window.resize(before);
    (void)QTest::qWaitFor([&] { return window.contentItem()->size() == QSizeF(before); }, 2000);
}
