// The baseline of the start-up benchmark: the smallest Qt Quick window of the same Qt and
// renderer settings, logging the same start-up marks as the app.
#include "platform/startup_marks.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace {

class ExposeMark : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed())
            StartupMarks::mark("window-mapped");
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    StartupMarks::mark("main");
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    ExposeMark exposeMark;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app, [&exposeMark](QObject *object) {
        auto *window = qobject_cast<QQuickWindow *>(object);
        if (!window)
            return;
        window->installEventFilter(&exposeMark);
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
            StartupMarks::mark("first-frame");
            StartupMarks::mark("first-screen");
        });
    });
    engine.loadData(R"(
import QtQuick
Window {
    width: 1024; height: 720; visible: true; color: "#e8e8ed"
    Text { anchors.centerIn: parent; text: "Vesk"; font.pixelSize: 24 }
}
)");
    return app.exec();
}
