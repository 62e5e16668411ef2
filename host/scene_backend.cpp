#include "scene_backend.h"

#include "components/window_scene.h"
#include "platform/startup_marks.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <memory>

Q_LOGGING_CATEGORY(lcSceneBackend, "vesk.host.scene", QtInfoMsg)

namespace SceneBackend {

Choice choose(const QString &requestedBackend, const QString &glRenderer)
{
    if (!requestedBackend.trimmed().isEmpty())
        return Choice::Default;
    return WindowSceneState::isSoftwareRasterizer(glRenderer) ? Choice::Software : Choice::Default;
}

QString requestedBackend()
{
    for (const char *name : {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE"}) {
        const QString value = qEnvironmentVariable(name).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QString probeGlRenderer()
{
    QOffscreenSurface surface;
    surface.create();
    if (!surface.isValid())
        return {};
    // The application-wide context shared with the web engine exists already; a context of
    // its own is made only without it.
    QOpenGLContext *context = QOpenGLContext::globalShareContext();
    std::unique_ptr<QOpenGLContext> own;
    if (!context) {
        own = std::make_unique<QOpenGLContext>();
        if (!own->create())
            return {};
        context = own.get();
    }
    if (!context->makeCurrent(&surface))
        return {};
    const auto *name = reinterpret_cast<const char *>(context->functions()->glGetString(GL_RENDERER));
    const QString renderer = name ? QString::fromLatin1(name) : QString();
    context->doneCurrent();
    return renderer;
}

Choice apply()
{
    const QString requested = requestedBackend();
    if (!requested.isEmpty()) {
        qCInfo(lcSceneBackend).noquote() << "scene graph backend asked for:" << requested;
        return Choice::Default;
    }
    QElapsedTimer probe;
    probe.start();
    const QString renderer = probeGlRenderer();
    const double probeMs = double(probe.nsecsElapsed()) / 1e6;
    StartupMarks::mark("scene-backend");
    if (!renderer.isEmpty())
        WindowSceneState::noteGlRenderer(renderer);
    const Choice choice = choose(requested, renderer);
    if (choice == Choice::Software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qCInfo(lcSceneBackend).noquote() << "OpenGL renderer:" << (renderer.isEmpty() ? QStringLiteral("none") : renderer)
                                     << (choice == Choice::Software ? "(software scene graph)" : "")
                                     << QStringLiteral("(read in %1 ms)").arg(probeMs, 0, 'f', 1);
    return choice;
}

} // namespace SceneBackend
