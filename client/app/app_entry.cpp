#include "app_entry.h"

#include "tdlib/td_client.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQuickView>
#include <QUrl>

Q_LOGGING_CATEGORY(lcApp, "vesk.app")

namespace vesk {

namespace {
QCoro::Task<> startClient()
{
    try {
        co_await TdClient::shared().start();
    } catch (const std::exception &e) {
        qCCritical(lcApp) << "TDLib client did not start:" << e.what();
    }
}
} // namespace

int runApp(QGuiApplication &app)
{
    QQuickView view;
    view.setTitle(QStringLiteral("Vesk"));
    view.setMinimumSize(QSize(720, 480));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Vesk/App/qml/Main.qml")));
    view.resize(1024, 720);
    view.show();
    startClient();
    return app.exec();
}

} // namespace vesk
