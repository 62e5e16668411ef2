#include "mini_app_page_view_model.h"

#include "desktop/desktop_window.h"
#include "l10n/app_strings.h"
#include "tdlib/td_client.h"
#include "theme/app_theme.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTimer>
#include <cmath>

Q_LOGGING_CATEGORY(lcMiniApp, "vesk.miniapp")

namespace {

QCoro::Task<> closeSessionDetached(QPointer<TdClient> client, qint64 launchId)
{
    if (!client)
        co_return;
    try {
        const QJsonObject request{{"@type", "closeWebApp"}, {"web_app_launch_id", QString::number(launchId)}};
        co_await client->query(request);
    } catch (const std::exception &e) {
        qCDebug(lcMiniApp) << "web-app session not closed:" << e.what();
    }
}

qint64 monotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

MiniAppFrameThrottle::MiniAppFrameThrottle(std::function<void()> action) : m_action(std::move(action))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kFrameMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (!m_pending)
            return;
        m_pending = false;
        m_timer.start();
        m_action();
    });
}

void MiniAppFrameThrottle::request()
{
    if (m_timer.isActive()) {
        m_pending = true;
        return;
    }
    m_timer.start();
    m_action();
}

MiniAppPageViewModel::MiniAppPageViewModel(MiniAppLaunchArgs args, TdClient *client, QObject *parent)
    : QObject(parent),
      m_args(std::move(args)),
      m_client(client),
      m_setFullScreen(&DesktopWindow::setFullScreen),
      m_now(&monotonicMs)
{}

MiniAppPageViewModel::~MiniAppPageViewModel()
{
    // A page dismissed without closing (the barrier) still leaves full screen and its session.
    if (m_systemFullScreen)
        m_setFullScreen(false);
    if (!m_sessionClosed && m_args.kind == MiniAppLaunchKind::Session && m_args.webAppLaunchId)
        closeSessionDetached(m_client, *m_args.webAppLaunchId);
}

QString MiniAppPageViewModel::title() const
{
    return m_args.title.isEmpty() ? AppStrings::t(QStringLiteral("miniAppTitle")) : m_args.title;
}

QColor MiniAppPageViewModel::mainButtonColor() const { return m_mainButton.color.value_or(theme().brand); }

QColor MiniAppPageViewModel::mainButtonTextColor() const { return m_mainButton.textColor.value_or(QColor(Qt::white)); }

MiniAppTheme MiniAppPageViewModel::theme() const { return m_theme ? *m_theme : MiniAppTheme::current(); }

void MiniAppPageViewModel::setWindowHeight(qreal height)
{
    if (qFuzzyCompare(m_windowHeight, height))
        return;
    m_windowHeight = height;
    emit windowMetricsChanged();
}

void MiniAppPageViewModel::setSafeArea(QMarginsF insets)
{
    if (m_safeArea == insets)
        return;
    m_safeArea = insets;
    emit windowMetricsChanged();
}

QSizeF MiniAppPageViewModel::panelSize(qreal windowWidth, qreal windowHeight, bool fullScreen)
{
    if (fullScreen)
        return {windowWidth, windowHeight};
    // 420 wide, or the window less 48 where that is smaller, but no narrower than 280 unless
    // the window itself is: a panel never leaves the window.
    const qreal width = qMin(qMax(qMin(420.0, windowWidth - 48), 280.0), windowWidth);
    const qreal maxHeight = 0.9 * windowHeight;
    return {qMax(width, 0.0), qMax(maxHeight, 0.0)};
}

void MiniAppPageViewModel::setLoading(bool loading)
{
    if (m_loading == loading || !onScreen())
        return;
    m_loading = loading;
    emit loadingChanged();
}

bool MiniAppPageViewModel::startWebView()
{
    const QUrl url(m_args.url, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty())
        return true;
    // After the view is shown, as a web view that failed to start.
    QTimer::singleShot(0, this, [this] { webViewFailed(QStringLiteral("the URL does not parse")); });
    return false;
}

void MiniAppPageViewModel::attachWebView(bool attached) { m_attached = attached; }

void MiniAppPageViewModel::bridgeMessage(const QString &text, const QUrl &pageUrl)
{
    // Only the launch's own page speaks for the mini app: a page that navigated elsewhere
    // gets nothing.
    if (!onScreen() || !sameOrigin(pageUrl, QUrl(m_args.url))) {
        qCDebug(lcMiniApp) << "bridge message dropped from another origin";
        return;
    }
    if (const std::optional<MiniAppBridgeEvent> event = MiniAppBridge::parseMessage(text))
        MiniAppBridge::handleEvent(event->data, event->type, *this);
}

void MiniAppPageViewModel::pageStarted(const QUrl &)
{
    setLoading(true);
    if (m_attached)
        emit scriptRequested(MiniAppBridge::proxyScript());
}

void MiniAppPageViewModel::pageFinished(const QUrl &)
{
    setLoading(false);
    if (m_attached)
        emit scriptRequested(MiniAppBridge::proxyScript());
}

void MiniAppPageViewModel::loadFailed(const QString &description)
{
    qCDebug(lcMiniApp) << "load error:" << description;
    setLoading(false);
}

void MiniAppPageViewModel::webViewFailed(const QString &reason)
{
    qCWarning(lcMiniApp) << "the web view did not start:" << reason;
    pop(true);
}

bool MiniAppPageViewModel::sameOrigin(const QUrl &a, const QUrl &b)
{
    if (!a.isValid() || !b.isValid() || a.host().isEmpty())
        return false;
    const QString scheme = a.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return false;
    const int defaultPort = scheme == u"https" ? 443 : 80;
    return scheme == b.scheme().toLower() && a.host().toLower() == b.host().toLower()
        && a.port(defaultPort) == b.port(defaultPort);
}

int MiniAppPageViewModel::navigationRequested(const QUrl &url, bool mainFrame, bool linkClicked)
{
    const QString scheme = url.scheme().toLower();
    if (!mainFrame) {
        // Frames never get the bridge; they may show web and inline documents.
        const bool inline_ = scheme == u"about" || scheme == u"data" || scheme == u"blob";
        return (scheme == u"http" || scheme == u"https" || inline_) ? Allow : Refuse;
    }
    if (sameOrigin(url, QUrl(m_args.url)))
        return Allow;
    // Only a link the user clicked leaves the page; a script's own navigation goes nowhere.
    if (linkClicked && MiniAppBridge::isOpenableWebLink(url.toString()))
        openLink(url.toString());
    else
        qCDebug(lcMiniApp) << "navigation refused, scheme" << scheme;
    return Refuse;
}

void MiniAppPageViewModel::newWindowRequested(const QUrl &url, bool userInitiated)
{
    if (!userInitiated) {
        qCDebug(lcMiniApp) << "new window refused: not the user's";
        return;
    }
    if (!sameOrigin(url, QUrl(m_args.url)))
        openLink(url.toString());
}

void MiniAppPageViewModel::userInput() { m_linkGate.noteInput(m_now()); }

bool MiniAppPageViewModel::admitLink(const QString &url)
{
    if (m_linkGate.admit(url, m_now()))
        return true;
    qCDebug(lcMiniApp) << "link dropped: not in answer to the user";
    return false;
}

void MiniAppPageViewModel::pageFullScreenRequested(bool on)
{
    if (on != m_windowFullScreen)
        changeFullScreen(on, false, false);
}

void MiniAppPageViewModel::pressMainButton()
{
    if (mainButtonShown() && m_mainButton.active)
        emitEvent(QStringLiteral("main_button_pressed"), {});
}

void MiniAppPageViewModel::pressBack()
{
    if (m_backVisible)
        emitEvent(QStringLiteral("back_button_pressed"), {});
}

void MiniAppPageViewModel::escapePressed()
{
    if (m_windowFullScreen)
        setSystemFullScreen(false);
    else
        pop();
}

void MiniAppPageViewModel::toggleFullScreen() { setSystemFullScreen(!m_windowFullScreen); }

void MiniAppPageViewModel::reload()
{
    if (!onScreen())
        return;
    setLoading(true);
    if (m_attached)
        emit reloadRequested();
}

void MiniAppPageViewModel::openBotProfile()
{
    if (m_args.botUserId > 0 && onScreen())
        emit profileRequested(m_args.botUserId, title());
}

void MiniAppPageViewModel::dismiss()
{
    if (!m_popped)
        emit dismissed();
}

void MiniAppPageViewModel::ready()
{
    sendTheme();
    sendViewport();
    sendSafeArea();
}

void MiniAppPageViewModel::close() { pop(); }

void MiniAppPageViewModel::sendData(const QString &data)
{
    if (m_args.kind == MiniAppLaunchKind::UrlOnly)
        sendWebAppData(data);
    pop();
}

QCoro::Task<> MiniAppPageViewModel::sendWebAppData(QString data)
{
    if (!m_client)
        co_return;
    // The page's library posts {"data": payload}; the bot gets the payload.
    QString payload = data;
    if (const std::optional<QJsonObject> object = MiniAppBridge::decodeMap(data)) {
        const QJsonValue inner = object->value(QLatin1String("data"));
        if (inner.isString())
            payload = inner.toString();
    }
    QPointer<TdClient> client = m_client;
    try {
        const QJsonObject request{{"@type", "sendWebAppData"},
                                  {"bot_user_id", m_args.botUserId},
                                  {"button_text", m_args.buttonText},
                                  {"data", payload}};
        co_await client->query(request);
    } catch (const std::exception &e) {
        qCDebug(lcMiniApp) << "web-app data not sent:" << e.what();
    }
}

void MiniAppPageViewModel::openLink(const QString &url)
{
    if (!onScreen())
        return;
    // A page hands over web addresses only; other schemes would start whatever handles them.
    if (!MiniAppBridge::isOpenableWebLink(url)) {
        qCDebug(lcMiniApp) << "link refused: not a web address";
        return;
    }
    if (admitLink(url))
        emit linkRequested(url);
}

void MiniAppPageViewModel::openServiceLink(const QString &url)
{
    if (!onScreen())
        return;
    if (!MiniAppBridge::isServiceLink(url)) {
        qCDebug(lcMiniApp) << "service link refused";
        return;
    }
    if (admitLink(url))
        emit linkRequested(url);
}

void MiniAppPageViewModel::expand() { changeFullScreen(true, true, false); }

void MiniAppPageViewModel::setMainButton(const MiniAppMainButton &button)
{
    if (!onScreen() || button == m_mainButton)
        return;
    m_mainButton = button;
    m_buttonNotify.request();
}

void MiniAppPageViewModel::setBackButton(bool visible)
{
    if (!onScreen() || m_backVisible == visible)
        return;
    m_backVisible = visible;
    emit backButtonChanged();
}

void MiniAppPageViewModel::sendTheme() { m_themeSend.request(); }

void MiniAppPageViewModel::sendViewport() { m_viewportSend.request(); }

void MiniAppPageViewModel::sendSafeArea() { m_safeAreaSend.request(); }

void MiniAppPageViewModel::emitTheme()
{
    emitEvent(QStringLiteral("theme_changed"), {{"theme_params", miniAppThemeParamsJs(theme())}});
}

void MiniAppPageViewModel::emitViewport()
{
    emitEvent(QStringLiteral("viewport_changed"),
              {{"height", qRound(m_windowHeight)}, {"is_state_stable", true}, {"is_expanded", true}});
}

void MiniAppPageViewModel::emitSafeArea()
{
    const QJsonObject insets{{"top", qRound(m_safeArea.top())},
                             {"bottom", qRound(m_safeArea.bottom())},
                             {"left", qRound(m_safeArea.left())},
                             {"right", qRound(m_safeArea.right())}};
    emitEvent(QStringLiteral("safe_area_changed"), insets);
    emitEvent(QStringLiteral("content_safe_area_changed"), insets);
}

void MiniAppPageViewModel::emitEvent(const QString &name, const QJsonObject &data)
{
    if (!onScreen() || !m_attached)
        return;
    emit scriptRequested(MiniAppBridge::receiveEventScript(name, data));
}

QCoro::Task<> MiniAppPageViewModel::setSystemFullScreen(bool on) { return changeFullScreen(on, false, true); }

QCoro::Task<> MiniAppPageViewModel::changeFullScreen(bool on, bool expandOnly, bool byUser)
{
    QPointer<MiniAppPageViewModel> self(this);
    if (expandOnly && m_windowFullScreen) {
        sendViewport();
        co_return;
    }
    // The page's own requests fill the app's window with the panel; only the user's menu puts
    // the window itself into full screen. Leaving undoes whichever was done.
    if (on && byUser && !m_systemFullScreen) {
        m_systemFullScreen = true;
        co_await m_setFullScreen(true);
    } else if (!on && m_systemFullScreen) {
        m_systemFullScreen = false;
        co_await m_setFullScreen(false);
    }
    if (!self || !onScreen())
        co_return;
    if (m_windowFullScreen != on) {
        m_windowFullScreen = on;
        emit windowFullScreenChanged();
    }
    if (expandOnly) {
        sendViewport();
        co_return;
    }
    // The window's new size reaches the page after the next frame.
    QTimer::singleShot(16, this, [this] {
        sendViewport();
        sendSafeArea();
    });
}

QCoro::Task<> MiniAppPageViewModel::pop(bool initFailed)
{
    if (m_popped)
        co_return;
    QPointer<MiniAppPageViewModel> self(this);
    m_popped = true;
    if (m_systemFullScreen) {
        m_systemFullScreen = false;
        co_await m_setFullScreen(false);
        if (!self)
            co_return;
    }
    if (m_windowFullScreen) {
        m_windowFullScreen = false;
        emit windowFullScreenChanged();
    }
    co_await closeSession();
    if (!self)
        co_return;
    emit finished(!initFailed);
}

QCoro::Task<> MiniAppPageViewModel::closeSession()
{
    if (m_sessionClosed)
        co_return;
    m_sessionClosed = true;
    if (m_args.kind != MiniAppLaunchKind::Session || !m_args.webAppLaunchId)
        co_return;
    co_await closeSessionDetached(m_client, *m_args.webAppLaunchId);
}
