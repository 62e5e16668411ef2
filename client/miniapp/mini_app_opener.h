#pragma once

#include "miniapp/mini_app_launcher.h"
#include "miniapp/mini_app_page_view_model.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class MiniAppPageViewModel;

// The end of a wait for a shown panel.
class MiniAppPanelWait : public QObject {
    Q_OBJECT
signals:
    void ended();
};

// The shell's way into mini apps: each entry starts a launch flow over the calling screen and
// shows the page in a centred panel over its window. Links and profile requests of the page go
// out as signals for the shell's openers.
class MiniAppOpener : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The page on screen, if any.
    Q_PROPERTY(MiniAppPageViewModel *page READ page NOTIFY pageChanged)

public:
    explicit MiniAppOpener(QObject *parent = nullptr);
    ~MiniAppOpener() override;

    MiniAppPageViewModel *page() const { return m_page; }

    // A web-app button (url given) or a bot's main web app (no url: a chat row or a profile).
    Q_INVOKABLE void open(QQuickItem *context, qint64 botUserId, qint64 chatId, const QString &title,
                          const QString &url);
    Q_INVOKABLE void openFromReplyKeyboard(QQuickItem *context, qint64 botUserId, const QString &buttonText,
                                           const QString &url);
    // A mini-app link: the web app of the short name, or the bot's main web app without one.
    Q_INVOKABLE void openLink(QQuickItem *context, const QString &botUsername, const QString &startParameter,
                              const QString &shortName);

    // Whether a web view can show here; false makes every launch open in the browser.
    static bool canHost();

    // How long after the last mini app closed its memory is given back.
    static constexpr int kReleaseAfterMs = 1000;
    // The files whose clean pages go when no mini app is left: the web engine's libraries and
    // resource packs, and every library first mapped after the first mini app started.
    static QList<QByteArray> webEngineFiles();
    // Drops the clean pages of webEngineFiles(), then gives back what the web engine and the
    // panel kept (MemoryTrimmer).
    static void releaseWebEngineMemory();

signals:
    void pageChanged();
    void linkRequested(QQuickItem *context, const QString &url);
    void profileRequested(qint64 userId, const QString &name);

private:
    static void noteFilesBeforeWebEngine();
    // The application-wide OpenGL context the web engine shares, made now when the start made
    // none (the software scene graph); before the web engine loads.
    static void ensureWebEngineContext();
    MiniAppEnvironmentPtr environment(QQuickItem *context);
    QCoro::Task<std::optional<bool>> present(QPointer<QQuickItem> context, MiniAppLaunchArgs args);
    QCoro::Task<> openLinkFlow(MiniAppEnvironmentPtr env, QString botUsername, QString startParameter);

    QPointer<MiniAppPageViewModel> m_page;
};
