#include "desktop_window.h"

#include "platform/method_channel.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDesktopWindow, "vesk.desktop.window")

QCoro::Task<> DesktopWindow::setFullScreen(bool on)
{
    try {
        const QString channel = QLatin1String("vesk/window");
        const QString method = QLatin1String("setFullScreen");
        co_await MethodChannel(channel).invokeMethod(method, on);
    } catch (const std::exception &e) {
        qCDebug(lcDesktopWindow) << "full screen not changed:" << e.what();
    }
}

QCoro::Task<bool> SystemPictureInPicture::isSupported() { co_return false; }

QCoro::Task<bool> SystemPictureInPicture::start(QString, bool, double) { co_return false; }

QCoro::Task<> SystemPictureInPicture::updatePrepared(QString, bool, bool, double) { co_return; }
