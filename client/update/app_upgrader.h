#pragma once

#include "appcast.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>
#include <QVersionNumber>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class Preferences;
class QNetworkAccessManager;
class QQmlEngine;
class QJSEngine;

// The update checker: reads the appcast feed, and when it offers a newer release for this
// system, shows the update alert. Without a feed address nothing is ever fetched. "Update"
// opens the release's https page in the browser; nothing is downloaded or run.
class AppUpgrader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The alert is up.
    Q_PROPERTY(bool alertShown READ alertShown NOTIFY changed)
    // The offered release's version as shown, and the running one.
    Q_PROPERTY(QString offeredVersion READ offeredVersion NOTIFY changed)
    Q_PROPERTY(QString installedVersion READ installedVersion NOTIFY changed)
    // The offered release's notes as plain text.
    Q_PROPERTY(QString releaseNotes READ releaseNotes NOTIFY changed)
    // The release is marked critical: it cannot be ignored.
    Q_PROPERTY(bool critical READ critical NOTIFY changed)
public:
    struct Config {
        // The feed; empty turns checking off.
        QUrl feedUrl;
        QString installedVersion;
        QString osName = QStringLiteral("linux");
        // The system's version; null skips the system-version limits.
        QVersionNumber osVersion;
        std::shared_ptr<Preferences> prefs;
        // Opens the release page; the desktop's browser by default.
        std::function<void(const QUrl &)> openUrl;
        // Wall time in ms since the epoch.
        std::function<qint64()> now;
    };
    // "Later" asks again after this pause.
    static constexpr qint64 kRemindPauseMs = 3LL * 24 * 60 * 60 * 1000;
    static inline const char *const kIgnoredKey = "update.ignoredVersion";
    static inline const char *const kRemindAfterKey = "update.remindAfterMs";

    // The app's checker, configured from the build's feed setting on first use.
    static AppUpgrader &instance();
    static AppUpgrader *create(QQmlEngine *, QJSEngine *);
    // This build's feed setting.
    static QUrl buildFeedUrl();

    explicit AppUpgrader(Config config, QObject *parent = nullptr);
    ~AppUpgrader() override;
    void configure(Config config);

    bool alertShown() const { return m_offer.has_value(); }
    QString offeredVersion() const;
    QString installedVersion() const { return m_config.installedVersion; }
    QString releaseNotes() const;
    bool critical() const { return m_offer && m_offer->criticalUpdate; }
    std::optional<AppcastItem> offer() const { return m_offer; }

    // Checks now and again whenever the app returns to the foreground.
    Q_INVOKABLE void start();
    // One check: fetch, parse, choose, show. Failures are logged and show nothing.
    QCoro::Task<> check();

    Q_INVOKABLE void acceptUpdate();
    Q_INVOKABLE void remindLater();
    Q_INVOKABLE void ignoreVersion();

signals:
    void changed();
    // A check ended (tests).
    void checked();

private:
    QCoro::Task<> runCheck();
    void dismiss();
    qint64 now() const;

    Config m_config;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::optional<AppcastItem> m_offer;
    bool m_started = false;
    bool m_checking = false;
};
