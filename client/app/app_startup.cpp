#include "app_startup.h"
#include "quit_deadline.h"

#include "ads/ad_config.h"
#include "app_version.h"
#include "components/client_context.h"
#include "components/key_layers.h"
#include "components/memory_trimmer.h"
#include "keyboard_dismiss_on_tap.h"
#include "launch_screen.h"
#include "non_fatal_font_errors.h"
#include "pipeline_warm_up.h"
#include "platform/first_screen_gate.h"
#include "platform/preferences.h"
#include "platform/private_files.h"
#include "settings/keyword_blocker.h"
#include "td_client_providers.h"
#include "tdlib/td_client.h"
#include "vesk_app_state.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLoggingCategory>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <memory>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcStartup, "vesk.app.startup")

namespace AppStartup {

namespace {

// How long the views wait for the window's first frame before they load regardless.
constexpr int kViewLoadFallbackMs = 300;

QPointer<VeskAppState> root;

void runAppWithNonFatalFontErrors(QQuickView &view, VeskAppState *state)
{
    NonFatalFontErrors::install();
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    KeyboardDismissOnTap::install(view);
    KeyLayers::install(view);
    // The views are made now, but go into the window only once the warm-up frame is on
    // screen: a scene that changes while that frame renders makes the UI thread wait for it,
    // while made outside the window they load, and sign-in goes on, as it renders.
    const QUrl source(QStringLiteral("qrc:/qt/qml/Vesk/App/VeskApp.qml"));
    auto *component = new QQmlComponent(view.engine(), source, QQmlComponent::PreferSynchronous, &view);
    QObject *made = component->isReady()
        ? component->createWithInitialProperties({{QStringLiteral("state"), QVariant::fromValue(state)}})
        : nullptr;
    if (!made) {
        for (const QQmlError &error : component->errors())
            qCCritical(lcStartup) << "root view:" << error.toString();
        view.setContent(source, component, nullptr);
        PipelineWarmUp::finish(view);
        return;
    }
    made->setParent(&view);
    if (auto *item = qobject_cast<QQuickItem *>(made))
        item->setSize(view.size());
    QPointer<QQuickView> target(&view);
    QPointer<QQmlComponent> madeBy(component);
    QPointer<QObject> root(made);
    PipelineWarmUp::whenDrawn(view, [target, madeBy, root, source] {
        if (!target || !root)
            return;
        target->setContent(source, madeBy, root);
        PipelineWarmUp::finish(*target);
    });
}

void bootstrapAndRunApp(QQuickView &view)
{
    std::shared_ptr<Preferences> prefs = Preferences::shared();
    // The keyword filter that previews and notifications obey, before anything reads it.
    KeywordBlocker::shared().initialize(prefs);
    initTelemetry();
    initAds();
    // The app's one client: made here and handed down, to the app state's controllers by
    // constructor or setter, to the types QML makes through their engine.
    TdClient &client = TdClient::shared();
    client.setProviders(TdClientProviders::fromPreferences(prefs));
    ClientContext::install(*view.engine(), &client);
    MemoryTrimmer::shared().setEngine(view.engine());
    auto *state = new VeskAppState(prefs, client, &view);
    root = state;
    state->start();
    runAppWithNonFatalFontErrors(view, state);
}

// TDLib keeps its threads at exit: every client is closed before the process ends. A close
// that does not finish in time leaves at once, since returning from main would crash, and
// with a failure status, since the clean close did not happen.
void closeTdLibOnQuit()
{
    QCoreApplication *app = QCoreApplication::instance();
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] {
        // The close's own limit holds only while the close runs; this one holds for the rest.
        QuitDeadline::startInstalled();
        if (closeTdLib())
            return;
        qCCritical(lcStartup).noquote() << "🛑 [Vesk] TDLib did not close in time; leaving at once with status"
                                        << kShutdownFailedStatus;
        fflush(stdout);
        fflush(stderr);
        _exit(kShutdownFailedStatus);
    });
}

} // namespace

void start(QQuickView &view)
{
    LaunchScreen::shared().hold();
    FirstScreenGate::hold();
    PrivateFiles::securePrivateFolders();
    closeTdLibOnQuit();
    // The window comes up with its launch colour first and the views load right after that
    // frame, so it is on screen at once, while the next frame compiles the shaders that the
    // views will need; a window that is not shown soon loads them anyway.
    QPointer<QQuickView> target(&view);
    auto started = std::make_shared<bool>(false);
    auto run = [target, started] {
        if (*started || !target)
            return;
        *started = true;
        QQuickView &shown = *target;
        CrashReporter::shared().init(configureCrashReporter, [&shown] { bootstrapAndRunApp(shown); });
    };
    auto firstFrame = std::make_shared<QMetaObject::Connection>();
    // Queued: frames that swap before the first call runs queue calls too; only the first
    // starts the warm-up.
    auto warmUpAsked = std::make_shared<bool>(false);
    *firstFrame = QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [firstFrame, warmUpAsked, target, started, run] {
            QObject::disconnect(*firstFrame);
            if (*warmUpAsked)
                return;
            *warmUpAsked = true;
            if (target && !*started)
                PipelineWarmUp::start(*target, run);
        },
        Qt::QueuedConnection);
    QTimer::singleShot(kViewLoadFallbackMs, &view, run);
}

void configureCrashReporter(CrashReporter::Options &options)
{
    options.endpoint = CrashReporter::configuredEndpoint();
    options.environment = QStringLiteral("production");
    options.release = QStringLiteral("vesk@") + AppVersion::commitConstant();
    options.tracesSampleRate = 0.0;
    options.beforeSend = [](CrashEvent event) -> std::optional<CrashEvent> {
        if (NonFatalFontErrors::isFontLoadFailureEvent(event))
            return std::nullopt;
        return event;
    };
}

QCoro::Task<> initTelemetry()
{
    try {
        const AppVersion version = co_await AppVersion::load();
        CrashReporter &reporter = CrashReporter::shared();
        reporter.setTag(QStringLiteral("app.version"), version.versionName());
        reporter.setTag(QStringLiteral("app.build_number"), version.buildNumber());
        reporter.setTag(QStringLiteral("git.commit"), version.commit());
        reporter.setTag(QStringLiteral("store.channel"), QStringLiteral("global"));
    } catch (const std::exception &e) {
        qDebug().noquote() << "telemetry init failed: " + QString::fromUtf8(e.what());
    }
}

VeskAppState *rootState() { return root; }

bool closeTdLib()
{
    TdClient *client = TdClient::sharedIfCreated();
    if (!client)
        return true;
    if (!client->shutdown())
        return false;
    qCInfo(lcStartup).noquote() << "🛑 [Vesk] every TDLib client closed";
    return true;
}

} // namespace AppStartup
