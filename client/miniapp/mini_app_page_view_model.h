#pragma once

#include "miniapp/mini_app_bridge.h"
#include "miniapp/mini_app_launch.h"
#include "miniapp/mini_app_link_gate.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QMarginsF>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>

class TdClient;

// Runs an action at once, and repeats within one frame after it as a single run at the frame's
// end, so that a flood of the same update costs one run a frame.
class MiniAppFrameThrottle {
public:
    static constexpr int kFrameMs = 16;
    explicit MiniAppFrameThrottle(std::function<void()> action);
    void request();

private:
    std::function<void()> m_action;
    QTimer m_timer;
    bool m_pending = false;
};

// The object the page's channel posts its messages to; it carries nothing else, so the page's
// script reaches nothing of the app through it.
class MiniAppChannelEndpoint : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    using QObject::QObject;
    Q_INVOKABLE void postMessage(const QString &text) { emit messageReceived(text); }
signals:
    void messageReceived(const QString &text);
};

// The state of the page that hosts one mini app: the top bar's back control, the main button,
// window full screen, loading, and the events between the page's script and the app. The web
// view attaches to it (scriptRequested, reloadRequested) and reports its page and channel
// messages; the page ends with finished(true) when it closed normally and finished(false)
// when its web view could not start.
class MiniAppPageViewModel : public QObject, public MiniAppPageOperations {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the mini-app launcher")

    // The title shown in the title pill.
    Q_PROPERTY(QString title READ title CONSTANT)
    // The launch URL the web view loads.
    Q_PROPERTY(QString url READ url CONSTANT)
    // A page load is under way.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // The page asked for the back control.
    Q_PROPERTY(bool backButtonVisible READ backButtonVisible NOTIFY backButtonChanged)
    // The main button is shown: asked for and with a text.
    Q_PROPERTY(bool mainButtonShown READ mainButtonShown NOTIFY mainButtonChanged)
    Q_PROPERTY(QString mainButtonText READ mainButtonText NOTIFY mainButtonChanged)
    Q_PROPERTY(bool mainButtonActive READ mainButtonActive NOTIFY mainButtonChanged)
    // The page's colours, else the brand colour and white.
    Q_PROPERTY(QColor mainButtonColor READ mainButtonColor NOTIFY mainButtonChanged)
    Q_PROPERTY(QColor mainButtonTextColor READ mainButtonTextColor NOTIFY mainButtonChanged)
    // The panel fills the window: the page's full screen, or the window's own from the menu.
    Q_PROPERTY(bool windowFullScreen READ windowFullScreen NOTIFY windowFullScreenChanged)
    // The window's logical height and insets, which the page's viewport events describe.
    Q_PROPERTY(qreal windowHeight READ windowHeight WRITE setWindowHeight NOTIFY windowMetricsChanged)
    Q_PROPERTY(QMarginsF safeArea READ safeArea WRITE setSafeArea NOTIFY windowMetricsChanged)

public:
    // What the web view does with a navigation.
    enum Navigation { Allow, Refuse };
    Q_ENUM(Navigation)

    MiniAppPageViewModel(MiniAppLaunchArgs args, TdClient *client, QObject *parent = nullptr);
    ~MiniAppPageViewModel() override;

    // Seams: the window's full screen (default: the window service) and the theme (default:
    // the one shown).
    void setFullScreenSetter(std::function<QCoro::Task<>(bool)> setter) { m_setFullScreen = std::move(setter); }
    void setTheme(std::optional<MiniAppTheme> theme) { m_theme = theme; }

    const MiniAppLaunchArgs &args() const { return m_args; }
    QString title() const;
    QString url() const { return m_args.url; }
    bool loading() const { return m_loading; }
    bool backButtonVisible() const { return m_backVisible; }
    bool mainButtonShown() const { return m_mainButton.visible && !m_mainButton.text.isEmpty(); }
    QString mainButtonText() const { return m_mainButton.text; }
    bool mainButtonActive() const { return m_mainButton.active; }
    QColor mainButtonColor() const;
    QColor mainButtonTextColor() const;
    bool windowFullScreen() const { return m_windowFullScreen; }
    qreal windowHeight() const { return m_windowHeight; }
    void setWindowHeight(qreal height);
    QMarginsF safeArea() const { return m_safeArea; }
    void setSafeArea(QMarginsF insets);
    bool closing() const { return m_popped; }

    // The panel's size in a window of this logical size.
    Q_INVOKABLE static QSizeF panelSize(qreal windowWidth, qreal windowHeight, bool fullScreen);

    // The scripts the web view injects into the main frame of every page.
    Q_INVOKABLE static QString proxyScript() { return MiniAppBridge::proxyScript(); }
    Q_INVOKABLE static QString shimScript() { return MiniAppBridge::channelShimScript(); }
    Q_INVOKABLE static QString relayScript() { return MiniAppBridge::channelRelayScript(); }
    // Whether the web view can start on the launch URL; a URL that does not parse fails the
    // page as a web view that could not start.
    Q_INVOKABLE bool startWebView();

    // The web view: attached while it can run scripts; its page and channel reports.
    Q_INVOKABLE void attachWebView(bool attached);
    Q_INVOKABLE void bridgeMessage(const QString &text, const QUrl &pageUrl);
    Q_INVOKABLE void pageStarted(const QUrl &url);
    Q_INVOKABLE void pageFinished(const QUrl &url);
    Q_INVOKABLE void loadFailed(const QString &description);
    Q_INVOKABLE void webViewFailed(const QString &reason);
    // Where the web view may go: the launch origin only; another web address the user clicked
    // is handed to the app's link handler, anything else is refused.
    Q_INVOKABLE int navigationRequested(const QUrl &url, bool mainFrame, bool linkClicked = false);
    // The page asked for a new window: only in answer to the user, and only for a web address,
    // which goes to the app's link handler.
    Q_INVOKABLE void newWindowRequested(const QUrl &url, bool userInitiated);
    // The user pressed or typed in the web view: the page may open one link in answer.
    Q_INVOKABLE void userInput();
    // The monotonic clock of the link gate, in milliseconds (tests move it).
    void setClockForTests(std::function<qint64()> now) { m_now = std::move(now); }
    Q_INVOKABLE static bool sameOrigin(const QUrl &a, const QUrl &b);
    // The page's own full-screen request: within the app's window.
    Q_INVOKABLE void pageFullScreenRequested(bool on);

    // The user's actions.
    Q_INVOKABLE void pressMainButton();
    Q_INVOKABLE void pressBack();
    Q_INVOKABLE void escapePressed();
    Q_INVOKABLE void toggleFullScreen();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void closePage() { close(); }
    Q_INVOKABLE void openBotProfile();
    // The panel closed without the page ending it (its barrier).
    Q_INVOKABLE void dismiss();

    // The bridge's page operations.
    void ready() override;
    void close() override;
    void sendData(const QString &data) override;
    void openLink(const QString &url) override;
    void openServiceLink(const QString &url) override;
    void expand() override;
    void setMainButton(const MiniAppMainButton &button) override;
    void setBackButton(bool visible) override;
    void sendTheme() override;
    void sendViewport() override;
    void sendSafeArea() override;
    void hapticTap() override {}

    // Ends the page; the first call acts. Waits for full screen to end and the session to close.
    // setSystemFullScreen: the menu's choice, which also puts the window into full screen.
    QCoro::Task<> pop(bool initFailed = false);
    QCoro::Task<> setSystemFullScreen(bool on);

signals:
    void loadingChanged();
    void backButtonChanged();
    void mainButtonChanged();
    void windowFullScreenChanged();
    void windowMetricsChanged();
    // To the attached web view.
    void scriptRequested(const QString &script);
    void reloadRequested();
    // A link for the app's link handler.
    void linkRequested(const QString &url);
    void profileRequested(qint64 userId, const QString &name);
    void finished(bool normal);
    void dismissed();

private:
    void emitEvent(const QString &name, const QJsonObject &data);
    bool onScreen() const { return !m_popped; }
    void setLoading(bool loading);
    QCoro::Task<> closeSession();
    QCoro::Task<> sendWebAppData(QString data);
    QCoro::Task<> changeFullScreen(bool on, bool expandOnly, bool byUser);
    MiniAppTheme theme() const;
    // A link the page asked for, let out only in answer to the user.
    bool admitLink(const QString &url);
    void emitTheme();
    void emitViewport();
    void emitSafeArea();

    MiniAppLaunchArgs m_args;
    QPointer<TdClient> m_client;
    std::function<QCoro::Task<>(bool)> m_setFullScreen;
    std::optional<MiniAppTheme> m_theme;
    bool m_attached = false;
    bool m_loading = true;
    bool m_popped = false;
    bool m_sessionClosed = false;
    bool m_windowFullScreen = false;
    // The window itself is in full screen through the window service (the user's choice).
    bool m_systemFullScreen = false;
    bool m_backVisible = false;
    MiniAppMainButton m_mainButton;
    qreal m_windowHeight = 0;
    QMarginsF m_safeArea;
    MiniAppLinkGate m_linkGate;
    std::function<qint64()> m_now;
    MiniAppFrameThrottle m_buttonNotify{[this] { emit mainButtonChanged(); }};
    MiniAppFrameThrottle m_themeSend{[this] { emitTheme(); }};
    MiniAppFrameThrottle m_viewportSend{[this] { emitViewport(); }};
    MiniAppFrameThrottle m_safeAreaSend{[this] { emitSafeArea(); }};
};
