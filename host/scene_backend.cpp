/*
 * Settles at start-up whether Qt Quick keeps its default graphics or uses the software scene
 * graph. prepare gathers the requested backend, the graphics setup and a remembered renderer into
 * a plan, and must run before the application object exists, since Qt reads the context-sharing
 * attribute when that is made. apply then follows the plan: a requested backend wins, then a
 * remembered renderer, and otherwise OpenGL is probed. A software verdict is stored with a digest
 * of the setup, so a changed setup leads to a new probe.
 */
#include "scene_backend.h"

#include "components/window_scene.h"
#include "platform/startup_marks.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSaveFile>
#include <QStandardPaths>
#include <memory>

Q_LOGGING_CATEGORY(lcSceneBackend, "vesk.host.scene", QtInfoMsg)

namespace SceneBackend {

namespace {

// What steers Qt's platform and OpenGL integration and Mesa's or the vendor's driver choice.
constexpr const char *kSetupVariables[] = {
    "DISPLAY",
    "WAYLAND_DISPLAY",
    "XDG_SESSION_TYPE",
    "QT_QPA_PLATFORM",
    "QSG_RHI_BACKEND",
    "QT_XCB_GL_INTEGRATION",
    "QT_OPENGL",
    "LIBGL_ALWAYS_SOFTWARE",
    "LIBGL_ALWAYS_INDIRECT",
    "LIBGL_DRIVERS_PATH",
    "GALLIUM_DRIVER",
    "MESA_LOADER_DRIVER_OVERRIDE",
    "__GLX_VENDOR_LIBRARY_NAME",
    "__EGL_VENDOR_LIBRARY_FILENAMES",
    "LD_LIBRARY_PATH",
};

// A remembered verdict is a few dozen bytes; anything much larger is not ours.
constexpr qint64 kFileLimit = 4096;

// Always 64 hex characters, so the saved file stays small however long the environment values are.
QString setupDigest(const QString &setup)
{
    return QString::fromLatin1(QCryptographicHash::hash(setup.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

// Default means no override here: a backend asked for through the environment is left to Qt, even
// on a software rasterizer.
Choice choose(const QString &requestedBackend, const QString &glRenderer)
{
    if (!requestedBackend.trimmed().isEmpty())
        return Choice::Default;
    return WindowSceneState::isSoftwareRasterizer(glRenderer) ? Choice::Software : Choice::Default;
}

QString requestedBackend()
{
    // The first name wins when both are set; a value of blanks counts as unset.
    for (const char *name : {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE"}) {
        const QString value = qEnvironmentVariable(name).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// Gives an empty string when there is no surface, context or name to be had. The GUI application
// must exist by now, as the offscreen surface depends on its platform plugin.
QString probeGlRenderer()
{
    QOffscreenSurface surface;
    surface.create();
    if (!surface.isValid())
        return {};
    // The application-wide context shared with the web engine exists already; a context of
    // its own is made only without it.
    QOpenGLContext *context = QOpenGLContext::globalShareContext();
    // Declared after the surface, so a context made here is destroyed before the surface it was
    // current on.
    std::unique_ptr<QOpenGLContext> own;
    if (!context) {
        own = std::make_unique<QOpenGLContext>();
        if (!own->create())
            return {};
        context = own.get();
    }
    if (!context->makeCurrent(&surface))
        return {};
    // The driver owns this text, so it is copied while the context is still current.
    const auto *name = reinterpret_cast<const char *>(context->functions()->glGetString(GL_RENDERER));
    const QString renderer = name ? QString::fromLatin1(name) : QString();
    context->doneCurrent();
    return renderer;
}

// Builds the text that a remembered verdict is tied to: any difference in it makes the verdict
// void. An unset variable and an empty one both read as "NAME=". Directory entries are sorted by
// name, so the same devices give the same text.
QString graphicsSetup()
{
    QStringList lines{QStringLiteral("qt ") + QString::fromLatin1(qVersion())};
    for (const char *name : kSetupVariables)
        lines << QString::fromLatin1(name) + u'=' + qEnvironmentVariable(name);
    // A GPU that appears or goes (a driver loaded, a device passed through) changes these.
    lines << QStringLiteral("dri ")
            + QDir(QStringLiteral("/dev/dri"))
                  .entryList(QDir::System | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)
                  .join(u' ');
    // The System filter is what lets device nodes through; Qt does not count them as regular
    // files.
    lines << QStringLiteral("nvidia ")
            + QDir(QStringLiteral("/dev")).entryList({QStringLiteral("nvidia*")}, QDir::System, QDir::Name).join(u' ');
    return lines.join(u'\n');
}

std::optional<QString> rememberedRenderer(const QString &file, const QString &setup)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A file beyond the limit is cut off, fails to parse and ends as an empty object, which the
    // digest check below refuses.
    const QJsonObject saved = QJsonDocument::fromJson(in.read(kFileLimit)).object();
    const QString renderer = saved.value(QLatin1String("renderer")).toString();
    // The renderer is checked again because apply turns to software for whatever this returns,
    // without asking further.
    if (saved.value(QLatin1String("setup")).toString() != setupDigest(setup)
        || !WindowSceneState::isSoftwareRasterizer(renderer))
        return std::nullopt;
    return renderer;
}

void rememberRenderer(const QString &file, const QString &setup, const QString &renderer)
{
    // Only software renderers are remembered. With another one, or none, an older verdict is
    // removed, and the next start probes again.
    if (!WindowSceneState::isSoftwareRasterizer(renderer)) {
        QFile::remove(file);
        return;
    }
    // The same verdict for the same setup is on disk already, so nothing is written.
    if (rememberedRenderer(file, setup) == renderer)
        return;
    QDir().mkpath(QFileInfo(file).absolutePath());
    // The new content replaces the old only at commit, so an interrupted write leaves the earlier
    // file whole.
    QSaveFile out(file);
    const QJsonObject saved{{QLatin1String("setup"), setupDigest(setup)}, {QLatin1String("renderer"), renderer}};
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(saved).toJson(QJsonDocument::Compact)) < 0
        || !out.commit())
        qCWarning(lcSceneBackend).noquote() << "the renderer could not be remembered in" << file << out.errorString();
}

QString rememberedRendererFile()
{
    // This path depends on the application and organization names, so they must be the same in
    // prepare and apply, or each would use another file.
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QLatin1String("/scene-renderer.json");
}

Plan prepare()
{
    Plan plan;
    plan.requested = requestedBackend();
    // With a requested backend the setup stays empty; apply returns before it would need it.
    if (plan.requested.isEmpty()) {
        plan.setup = graphicsSetup();
        plan.rememberedRenderer = rememberedRenderer(rememberedRendererFile(), plan.setup);
    }
    // The software scene graph has no context to share; the mini apps make the web engine's
    // before it loads.
    if (!plan.rememberedRenderer)
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return plan;
}

Choice apply(const Plan &plan)
{
    const QString &requested = plan.requested;
    if (!requested.isEmpty()) {
        qCInfo(lcSceneBackend).noquote() << "scene graph backend asked for:" << requested;
        return Choice::Default;
    }
    if (plan.rememberedRenderer) {
        // Loading the OpenGL driver only to ask its name again would cost a good part of the start.
        StartupMarks::mark("scene-backend");
        WindowSceneState::noteGlRenderer(*plan.rememberedRenderer);
        // Takes effect only if it is set before the first QQuickWindow is made, so apply has to
        // run before that.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        qCInfo(lcSceneBackend).noquote() << "OpenGL renderer:" << *plan.rememberedRenderer
                                         << "(software scene graph) (remembered from an earlier start)";
        return Choice::Software;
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
    // Also called when the choice is Default, since that is how an outdated software verdict gets
    // removed.
    rememberRenderer(rememberedRendererFile(), plan.setup, renderer);
    qCInfo(lcSceneBackend).noquote() << "OpenGL renderer:" << (renderer.isEmpty() ? QStringLiteral("none") : renderer)
                                     << (choice == Choice::Software ? "(software scene graph)" : "")
                                     << QStringLiteral("(read in %1 ms)").arg(probeMs, 0, 'f', 1);
    return choice;
}

} // namespace SceneBackend
