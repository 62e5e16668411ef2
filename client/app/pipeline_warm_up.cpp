#include "pipeline_warm_up.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QSGRendererInterface>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcWarmUp, "vesk.app.warmup")

namespace {

const char *const kObjectName = "pipelineWarmUp";

// Opaque and blended fills, rounded and bordered shapes and text, each drawn plainly and
// inside a clip, as the views draw theirs; a cover in the window's launch colour hides them.
// Only what the first screen draws: a software rasteriser compiles each kind apart, and
// every kind compiled costs memory for good. No blur: no first screen blurs a backdrop, and
// the live texture passes of one made the warm-up frame long and asked for more frames while
// it rendered, which kept the UI thread waiting. The first screen's only picture, the logo,
// has a texture of its own without mipmaps, which compiles in no time; a mipmapped image
// here would take most of the warm-up and a small plain one would allocate the 4 MB texture
// atlas that the first screen does not use.
const char kScene[] = R"(
import QtQuick
Item {
    width: 96
    height: 48
    // Once as drawn plainly and once inside a clip, as the views draw most of theirs.
    Repeater {
        model: 2
        Item {
            x: index * 48
            width: 48
            height: 48
            clip: index === 1
            Rectangle { width: 8; height: 8; color: "#007AFF" }
            Rectangle { x: 8; width: 8; height: 8; color: "#80007AFF" }
            Rectangle { x: 16; width: 8; height: 8; radius: 3; color: "#007AFF" }
            Rectangle { x: 24; width: 8; height: 8; radius: 3; color: "#80007AFF"; border.width: 1; border.color: "#C6C6C8" }
            Text { y: 8; text: "Vesk"; font.pixelSize: 14 }
        }
    }
    property color cover: "#E8E8ED"
    Rectangle { anchors.fill: parent; z: 1; color: parent.cover }
}
)";

const char *const kFrameName = "pipelineWarmUpFrame";

// The warm-up frame of a window while it renders, and the work that waits for its swap.
class WarmUpFrame : public QObject {
public:
    explicit WarmUpFrame(QObject *parent) : QObject(parent) { setObjectName(QLatin1String(kFrameName)); }
    void finish()
    {
        if (drawn)
            return;
        drawn = true;
        const std::vector<std::function<void()>> due = std::exchange(pending, {});
        for (const auto &work : due)
            work();
    }

    bool drawn = false;
    std::vector<std::function<void()>> pending;
};

bool hasShadersToCompile(QQuickView &view)
{
    const QSGRendererInterface *renderer = view.rendererInterface();
    return renderer && renderer->graphicsApi() != QSGRendererInterface::Software
        && QQuickWindow::sceneGraphBackend().isEmpty();
}

} // namespace

namespace PipelineWarmUp {

void start(QQuickView &view, std::function<void()> then)
{
    if (!hasShadersToCompile(view) || !view.contentItem() || !view.isExposed()) {
        then();
        return;
    }
    // A warm-up already in the window serves this call too: its frame is the one to wait for.
    if (!view.contentItem()->findChild<QQuickItem *>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly)) {
        QQmlComponent component(view.engine());
        // No address inside a module folder: that would import the folder before the import path is set.
        component.setData(QByteArray(kScene), QUrl());
        auto *scene = qobject_cast<QQuickItem *>(component.create());
        if (!scene) {
            qCWarning(lcWarmUp) << "warm-up scene not made:" << component.errorString();
            then();
            return;
        }
        scene->setObjectName(QLatin1String(kObjectName));
        scene->setProperty("cover", view.color());
        scene->setParent(view.contentItem());
        scene->setParentItem(view.contentItem());
    }
    QPointer<QQuickView> target(&view);
    auto *frame = view.findChild<WarmUpFrame *>(QLatin1String(kFrameName), Qt::FindDirectChildrenOnly);
    if (frame && frame->drawn) {
        delete frame;
        frame = nullptr;
    }
    if (!frame)
        frame = new WarmUpFrame(&view);
    QPointer<WarmUpFrame> frameGuard(frame);
    auto connection = std::make_shared<QMetaObject::Connection>();
    // Synchronising runs on the render thread with the UI thread waiting; the views load
    // once it is done, while that thread renders the warm-up frame.
    *connection = QObject::connect(
        &view, &QQuickWindow::afterSynchronizing, &view,
        [connection, target, then] {
            QObject::disconnect(*connection);
            if (target)
                QMetaObject::invokeMethod(target, then, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    // The swap after that synchronisation ends the warm-up frame.
    auto synced = std::make_shared<std::atomic<bool>>(false);
    auto syncSeen = std::make_shared<QMetaObject::Connection>();
    *syncSeen = QObject::connect(
        &view, &QQuickWindow::afterSynchronizing, frame,
        [syncSeen, synced] {
            QObject::disconnect(*syncSeen);
            synced->store(true);
        },
        Qt::DirectConnection);
    auto swapped = std::make_shared<QMetaObject::Connection>();
    *swapped = QObject::connect(
        &view, &QQuickWindow::frameSwapped, frame,
        [swapped, synced, frameGuard] {
            if (!synced->load())
                return;
            QObject::disconnect(*swapped);
            QMetaObject::invokeMethod(
                frameGuard.data(),
                [frameGuard] {
                    if (frameGuard)
                        frameGuard->finish();
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    view.update();
}

void whenDrawn(QQuickView &view, std::function<void()> then)
{
    auto *frame = view.findChild<WarmUpFrame *>(QLatin1String(kFrameName), Qt::FindDirectChildrenOnly);
    if (!frame || frame->drawn) {
        then();
        return;
    }
    frame->pending.push_back(std::move(then));
}

void finish(QQuickView &view)
{
    if (!view.contentItem())
        return;
    if (auto *scene
        = view.contentItem()->findChild<QQuickItem *>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly)) {
        delete scene;
    }
}

} // namespace PipelineWarmUp
