#include "pipeline_warm_up.h"
#include "components/shared_images.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QSGRendererInterface>

Q_LOGGING_CATEGORY(lcWarmUp, "vesk.app.warmup")

namespace {

const char *const kObjectName = "pipelineWarmUp";

// Opaque and blended fills, rounded and bordered shapes, a gradient, a stroked and filled
// path, text in the regular and the bold weight, and a mipmapped image whose size is not a
// power of two (the rasteriser compiles those apart), each drawn plainly and inside a clip,
// as the views draw theirs; a cover in the window's launch colour hides them. The image is
// drawn by the app's SVG provider, as the logo is, so no image-format plugin loads; no small
// unmipmapped image is drawn, since that would allocate the 4 MB texture atlas that the
// first screen does not use.
const char kScene[] = R"(
import QtQuick
import QtQuick.Shapes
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
            Rectangle { x: 32; width: 8; height: 8; border.width: 1; border.color: "#C6C6C8"; color: "transparent" }
            Rectangle {
                x: 40; width: 8; height: 8
                gradient: Gradient { GradientStop { position: 0; color: "#80007AFF" } GradientStop { position: 1; color: "#007AFF" } }
            }
            Text { y: 8; text: "Vesk"; font.pixelSize: 14 }
            Text { y: 24; text: "Vesk"; font.pixelSize: 14; font.bold: true }
            Image { x: 32; y: 8; width: 16; height: 16; source: logo; mipmap: true; smooth: true }
            Shape {
                y: 32; width: 16; height: 16
                ShapePath {
                    strokeColor: "#007AFF"; strokeWidth: 2; fillColor: "#80007AFF"
                    capStyle: ShapePath.RoundCap; joinStyle: ShapePath.RoundJoin
                    startX: 2; startY: 2
                    PathLine { x: 14; y: 8 }
                    PathLine { x: 2; y: 14 }
                }
            }
        }
    }
    property url logo
    property color cover: "#E8E8ED"
    Rectangle { anchors.fill: parent; z: 1; color: parent.cover }
}
)";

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
    QQmlComponent component(view.engine());
    // No address inside a module folder: that would import the folder before the import path is set.
    component.setData(QByteArray(kScene), QUrl());
    SharedImages::installInto(view.engine());
    const QUrl logo = SharedImages::resourceSvgAddress(QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Components/qml/assets/app_icon.svg")), 36);
    auto *scene = qobject_cast<QQuickItem *>(component.createWithInitialProperties({{QStringLiteral("logo"), logo}}));
    if (!scene) {
        qCWarning(lcWarmUp) << "warm-up scene not made:" << component.errorString();
        then();
        return;
    }
    scene->setObjectName(QLatin1String(kObjectName));
    scene->setProperty("cover", view.color());
    scene->setParent(view.contentItem());
    scene->setParentItem(view.contentItem());
    QPointer<QQuickView> target(&view);
    auto connection = std::make_shared<QMetaObject::Connection>();
    // Synchronising runs on the render thread with the UI thread waiting; the views load
    // once it is done, while that thread renders the warm-up frame.
    *connection = QObject::connect(&view, &QQuickWindow::afterSynchronizing, &view, [connection, target, then] {
        QObject::disconnect(*connection);
        if (target)
            QMetaObject::invokeMethod(target, then, Qt::QueuedConnection);
    }, Qt::DirectConnection);
    view.update();
}

void finish(QQuickView &view)
{
    if (!view.contentItem())
        return;
    if (auto *scene = view.contentItem()->findChild<QQuickItem *>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly)) {
        delete scene;
    }
}

} // namespace PipelineWarmUp
