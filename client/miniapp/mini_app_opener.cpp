#include "mini_app_opener.h"

#include "components/client_context.h"
#include "components/memory_trimmer.h"
#include "components/screen_prompts.h"
#include "components/toast.h"
#include "miniapp/mini_app_page_view_model.h"
#include "platform/memory_trim.h"
#include "platform/preferences.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcMiniApp)

// Qt's application-wide context, which the web engine draws through (exported by Qt GUI).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

// The files mapped before the first mini app loaded the web engine; none recorded until then.
std::optional<QList<QByteArray>> &filesBeforeWebEngine()
{
    static std::optional<QList<QByteArray>> files;
    return files;
}

} // namespace

void MiniAppOpener::ensureWebEngineContext()
{
    // A window drawn by the software scene graph starts without the shared context that Qt
    // makes at start for OpenGL windows; the web engine is given the same one before it loads.
    if (QOpenGLContext::globalShareContext() || !QCoreApplication::instance())
        return;
    // Kept to the end of the process: the web engine's contexts share it to the last, and as a
    // child of the application it would be destroyed after the windowing platform is gone.
    auto *context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!context->create()) {
        qCWarning(lcMiniApp) << "no OpenGL context for the web engine; it draws without one";
        delete context;
        return;
    }
    qt_gl_set_global_share_context(context);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void MiniAppOpener::noteFilesBeforeWebEngine()
{
    if (!filesBeforeWebEngine())
        filesBeforeWebEngine() = MemoryTrim::mappedFiles();
}

QList<QByteArray> MiniAppOpener::webEngineFiles()
{
    // ICU is mapped from the start and for good; the web engine reads far more of it than the
    // app does.
    QList<QByteArray> files{QByteArrayLiteral("libQt6WebEngine"), QByteArrayLiteral("libQt6WebChannel"),
                            QByteArrayLiteral("qtwebengine_"), QByteArrayLiteral("libicu")};
    if (const std::optional<QList<QByteArray>> &before = filesBeforeWebEngine()) {
        // Libraries only: they stay mapped for the rest of the run, where a font or a data file
        // could be unmapped, and its addresses reused, between the reading and the dropping.
        for (const QByteArray &name : MemoryTrim::mappedFiles()) {
            if (name.contains(".so") && !before->contains(name))
                files.append(name);
        }
    }
    return files;
}

void MiniAppOpener::releaseWebEngineMemory()
{
    // The resident pages of the web engine's libraries and resource files that still hold what
    // the files hold (code, constants, load-time tables, resource packs; read again from
    // the page cache with the next mini app; written data stays). Then the QML engine's
    // garbage, the scene's cached resources and the free heap, the reading of the page list
    // included.
    const qint64 dropped = MemoryTrim::dropCleanPages(webEngineFiles());
    MemoryTrimmer::shared().trimNow();
    qCDebug(lcMiniApp) << "web engine's clean file pages dropped:" << dropped / 1024 << "KiB";
}

MiniAppOpener::MiniAppOpener(QObject *parent) : QObject(parent) {}

MiniAppOpener::~MiniAppOpener() = default;

bool MiniAppOpener::canHost() { return qEnvironmentVariableIntValue("VESK_MINIAPP_NO_WEBVIEW") == 0; }

MiniAppEnvironmentPtr MiniAppOpener::environment(QQuickItem *context)
{
    auto env = std::make_shared<MiniAppLaunchEnvironment>();
    env->client = ClientContext::of(this);
    env->prefs = Preferences::shared();
    auto prompts = std::make_shared<PagePrompts>();
    prompts->setPage(context);
    env->prompts = prompts;
    QPointer<QQuickItem> screen(context);
    env->mounted = [screen] { return screen && screen->window(); };
    QPointer<MiniAppOpener> self(this);
    env->present = [self, screen](MiniAppLaunchArgs args) -> QCoro::Task<std::optional<bool>> {
        if (!self)
            co_return std::nullopt;
        co_return co_await self->present(screen, std::move(args));
    };
    env->canHostWebView = &MiniAppOpener::canHost;
    env->openExternally = &MiniAppLauncher::openExternallyDefault;
    env->theme = MiniAppTheme::current();
    return env;
}

void MiniAppOpener::open(QQuickItem *context, qint64 botUserId, qint64 chatId, const QString &title, const QString &url)
{
    if (botUserId <= 0) {
        showToast(context, QStringLiteral("miniAppOpenFailed"));
        return;
    }
    if (url.isEmpty())
        MiniAppLauncher::openMainWebApp(environment(context), botUserId, chatId, title);
    else
        MiniAppLauncher::openFromButton(environment(context), botUserId, chatId, title, url);
}

void MiniAppOpener::openFromReplyKeyboard(QQuickItem *context, qint64 botUserId, const QString &buttonText,
                                          const QString &url)
{
    if (botUserId <= 0) {
        showToast(context, QStringLiteral("miniAppOpenFailed"));
        return;
    }
    MiniAppLauncher::openFromReplyKeyboard(environment(context), botUserId, buttonText, QString(), url);
}

void MiniAppOpener::openLink(QQuickItem *context, const QString &botUsername, const QString &startParameter,
                             const QString &shortName)
{
    if (shortName.isEmpty())
        openLinkFlow(environment(context), botUsername, startParameter);
    else
        MiniAppLauncher::openFromWebAppLink(environment(context), botUsername, startParameter, shortName);
}

QCoro::Task<> MiniAppOpener::openLinkFlow(MiniAppEnvironmentPtr env, QString botUsername, QString startParameter)
{
    try {
        co_await MiniAppLauncher::openFromMainWebAppLink(env, botUsername, startParameter);
    } catch (const std::exception &e) {
        // The link handler has already taken the link; its failure is told here.
        qCDebug(lcMiniApp) << "mini-app link not resolved:" << e.what();
        if (env->mounted())
            env->prompts->toast(QStringLiteral("miniAppOpenFailed"));
    }
}

QCoro::Task<std::optional<bool>> MiniAppOpener::present(QPointer<QQuickItem> context, MiniAppLaunchArgs args)
{
    if (!context || !context->window())
        co_return std::nullopt;
    QQmlEngine *engine = qmlEngine(context);
    if (!engine)
        co_return std::nullopt;
    QPointer<MiniAppOpener> self(this);
    noteFilesBeforeWebEngine();
    ensureWebEngineContext();
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Miniapp/MiniAppPanel.qml")));
    if (!component.isReady()) {
        // As a web view that could not start: the launcher opens the app in the browser.
        qCWarning(lcMiniApp) << "the mini-app panel did not load:" << component.errorString();
        co_return false;
    }
    auto *page = new MiniAppPageViewModel(std::move(args), ClientContext::of(this));
    QObject *created = component.createWithInitialProperties(
        {{QStringLiteral("page"), QVariant::fromValue(page)},
         {QStringLiteral("parent"), QVariant::fromValue(context->window()->contentItem())}},
        qmlContext(context));
    if (!created) {
        qCWarning(lcMiniApp) << "the mini-app panel did not load:" << component.errorString();
        delete page;
        co_return false;
    }
    QPointer<QObject> panel(created);
    panel->setParent(context->window()->contentItem());
    page->setParent(panel);
    QPointer<MiniAppPageViewModel> shown(page);
    connect(page, &MiniAppPageViewModel::linkRequested, this,
            [this, context](const QString &url) { emit linkRequested(context, url); });
    connect(page, &MiniAppPageViewModel::profileRequested, this, &MiniAppOpener::profileRequested);
    m_page = page;
    emit pageChanged();
    QMetaObject::invokeMethod(panel, "open");

    // The page's end, or the panel dismissed by its barrier.
    std::optional<bool> result;
    MiniAppPanelWait wait;
    connect(page, &MiniAppPageViewModel::finished, &wait, [&result, &wait](bool normal) {
        result = normal;
        emit wait.ended();
    });
    connect(page, &MiniAppPageViewModel::dismissed, &wait, &MiniAppPanelWait::ended);
    connect(page, &QObject::destroyed, &wait, &MiniAppPanelWait::ended);
    co_await qCoro(&wait, &MiniAppPanelWait::ended);
    if (panel) {
        QMetaObject::invokeMethod(panel, "close");
        panel->deleteLater();
    }
    if (self && self->m_page == shown) {
        self->m_page = nullptr;
        emit self->pageChanged();
        // With no mini app left, what the web engine and the panel kept goes back.
        QTimer::singleShot(kReleaseAfterMs, self, [self] {
            if (self && !self->m_page)
                releaseWebEngineMemory();
        });
    }
    co_return result;
}
