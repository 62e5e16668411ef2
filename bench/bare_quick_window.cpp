// The baseline of the start-up and idle benchmarks: the smallest Qt Quick window of the same Qt
// and renderer settings, logging the same start-up marks as the app.
//   bare_quick_window [--animated N]   with N > 0: an N x N square in the middle turns at 30
//                                      frames a second, as a sticker player draws.
#include "platform/startup_marks.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QStringList>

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
    const QStringList args = QCoreApplication::arguments();
    const qsizetype flag = args.indexOf(QStringLiteral("--animated"));
    const int animated = flag >= 0 ? args.value(flag + 1).toInt() : 0;
    engine.loadData(QStringLiteral(R"(
import QtQuick
Window {
    width: 1024; height: 720; visible: true; color: "#e8e8ed"
    Text { anchors.centerIn: parent; text: "Vesk"; font.pixelSize: 24 }
    Rectangle {
        readonly property int side: %1
        visible: side > 0
        anchors.centerIn: parent
        width: side; height: side; radius: side / 5
        color: Qt.hsla((rotation % 360) / 360, 0.7, 0.5, 1)
        Timer { interval: 33; repeat: true; running: parent.visible; onTriggered: parent.rotation += 6 }
    }
}
)")
                        .arg(animated)
                        .toUtf8());
    return app.exec();
}
