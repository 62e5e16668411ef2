#pragma once

#include "summary_result.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Preferences;
class ProxySecretStore;

// The summary service's settings (switch, base address, the user's own key, model) and a
// small persistent cache of results by chat, anchor message and range. The user's key lives
// in the secure store; the deployment's default key is a build setting.
class SummaryController : public QObject {
    Q_OBJECT
public:
    static constexpr int kCacheLimit = 40;
    static constexpr qint64 kCacheMaxAgeSeconds = 6 * 3600;
    // An entry whose stored form is longer is not cached; a cache file longer than the whole
    // budget is not read.
    static constexpr qint64 kCacheEntryMaxBytes = 32 * 1024;
    static constexpr qint64 kCacheFileMaxBytes = kCacheLimit * kCacheEntryMaxBytes + 4096;

    // The deployment's service: its base address and default key (the build settings unless
    // given).
    struct Deployment {
        QString baseUrl;
        QString apiKey;
        static Deployment build();
    };

    // The cache lives in cacheFile; with an empty path it lives in memory only. A cache found
    // in the preferences (where older builds kept it) is moved there.
    SummaryController(std::shared_ptr<Preferences> prefs, std::shared_ptr<ProxySecretStore> secrets,
                      Deployment deployment = Deployment::build(), QString cacheFile = {}, QObject *parent = nullptr);
    // The cache file under the app's cache folder.
    static QString defaultCacheFile();

    // The app's one controller, over the shared preferences and secure store; made on first use.
    static SummaryController &shared();
    // Replaces the shared controller (tests); nullptr makes a new one on next use. Not owned.
    static void setShared(SummaryController *controller);

    // Reads the user's key from the secure store, moving one found in the older preference
    // there. Until it completes the default key is used.
    QCoro::Task<> loadSecrets();

    bool enabled() const { return m_enabled; }
    QString baseUrl() const { return m_baseUrl; }
    std::optional<QString> apiKey() const { return m_apiKey; }
    QString model() const { return m_model; }

    bool isUsingBuiltinApiKey() const;
    // The key requests carry: the user's own, else the default key; the default key only for
    // the default base address, so that it never goes to an address someone typed.
    QString effectiveApiKey() const;
    bool isConfigured() const;

    void setEnabled(bool on);
    void setApiKey(const QString &key);
    void setModel(const QString &model);
    void setBaseUrl(const QString &url);
    void restoreDefaults();

    std::optional<SummaryResult> cachedSummary(qint64 chatId, qint64 messageId, SummaryTimeRange range);
    void putCache(qint64 chatId, qint64 messageId, SummaryTimeRange range, const SummaryResult &result);
    // The cache keys in cache order.
    QStringList cacheKeys() const;

    QString defaultBaseUrl() const { return m_deployment.baseUrl; }
    QString builtinSummaryApiKey() const { return m_deployment.apiKey; }
    static QString defaultModel() { return QStringLiteral("gemma4"); }
    static QString cacheKey(qint64 chatId, qint64 messageId, SummaryTimeRange range);

    // The wall clock of the cache (tests move it).
    void setClockForTests(std::function<QDateTime()> now) { m_now = std::move(now); }

signals:
    void changed();

private:
    struct Entry {
        QString key;
        SummaryResult result;
        QDateTime at;
    };
    void loadCache();
    void loadCacheText(const QByteArray &text);
    void saveCache();
    void storeKey(std::optional<QString> key);

    std::shared_ptr<Preferences> m_prefs;
    std::shared_ptr<ProxySecretStore> m_secrets;
    Deployment m_deployment;
    QString m_cacheFile;
    bool m_enabled = true;
    QString m_baseUrl;
    std::optional<QString> m_apiKey;
    QString m_model;
    QList<Entry> m_cache;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };
};
