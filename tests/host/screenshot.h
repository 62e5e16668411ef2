#pragma once

#include <QDir>
#include <QImage>
#include <QQuickWindow>
#include <QString>

// Writes a picture of the window under the test output folder; gives its path.
inline QString writeScreenshot(QQuickWindow &window, const QString &name)
{
    const QString root = qEnvironmentVariable("VESK_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/vesk-test-output"));
    const QString dir = root + QStringLiteral("/host");
    QDir().mkpath(dir);
    const QString path = dir + u'/' + name + QStringLiteral(".png");
    window.grabWindow().save(path);
    return path;
}
