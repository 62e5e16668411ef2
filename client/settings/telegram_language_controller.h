#pragma once

#include "l10n/app_locale.h"
#include "l10n/app_strings.h"
#include "telegram_language_pack_option.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <memory>
#include <optional>

class TdUpdateRouter;
class Preferences;
class TdClient;

// Chooses a TDLib language pack (or a built-in glossary pack), tells TDLib about it, loads
// the strings of the mapped keys, keeps them current from updates and answers lookups of
// the mapped app texts, falling back to the app's string table.
class TelegramLanguageController : public QObject {
    Q_OBJECT
    // A refresh is running.
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    // The pack whose strings are in use, empty for none.
    Q_PROPERTY(QString appliedPackId READ appliedPackIdText NOTIFY changed)
    // The pack the user chose, empty to follow the app language.
    Q_PROPERTY(QString selectedPackId READ selectedPackIdText NOTIFY changed)
    // The text of the last failure other than a timeout, empty for none.
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY changed)
public:
    // The client is reached only once a request is made; the app gives the shared controller
    // its client with setClient before it starts.
    explicit TelegramLanguageController(TdClient *client = nullptr, QObject *parent = nullptr);
    ~TelegramLanguageController() override;

    static TelegramLanguageController &shared();
    // The client the shared one works with; the app gives it before the start.
    void setClient(TdClient *client) { m_client = client; }
    static TelegramLanguageController *sharedIfCreated();

    QCoro::Task<> initialize(std::shared_ptr<Preferences> prefs);
    QCoro::Task<> syncAppLocale(std::optional<AppLocale> locale);
    QCoro::Task<> setSelectedPack(std::optional<QString> packId);
    QCoro::Task<> refresh();
    void dispose();

    QList<TelegramLanguagePackOption> packs() const { return m_packs; }
    const std::optional<QString> &selectedPackId() const { return m_selectedPackId; }
    const std::optional<QString> &appliedPackId() const { return m_appliedPackId; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    bool isLoading() const { return m_isLoading; }
    bool isInitialized() const { return m_initialized; }
    // A retry of a timed-out refresh is pending.
    bool isRetryScheduled() const { return m_retryPending; }

    QString text(const QString &key, const AppStrings::Args &args = {}) const;

    static const QList<TelegramLanguagePackOption> &builtInGlossaryPacks();
    static const QHash<QString, QHash<QString, QString>> &glossaries();
    // App key to pack key, in the table's order.
    static const QList<QPair<QString, QString>> &packKeyMap();
    // The distinct pack keys in first-appearance order.
    static const QStringList &packKeys();
    static const QString kPreferenceKey;

    // The time TDLib gets to answer a request; 20 seconds unless changed.
    void setQueryTimeLimit(std::chrono::milliseconds limit) { m_queryTimeLimit = limit; }

    QString appliedPackIdText() const { return m_appliedPackId.value_or(QString()); }
    QString selectedPackIdText() const { return m_selectedPackId.value_or(QString()); }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }

signals:
    void changed();
    // A retry of a timed-out refresh is scheduled after the delay.
    void retryScheduled(std::chrono::milliseconds delay);

private:
    TdClient &client();
    QCoro::Task<QJsonObject> query(QJsonObject request);
    QCoro::Task<> waitForTdClient();
    QCoro::Task<> applyLocalizationTarget();
    QCoro::Task<> loadAvailablePacks();
    QCoro::Task<> applyPack(QString packId);
    QCoro::Task<> loadStringsForPack(QString packId);
    QCoro::Task<QHash<QString, QString>> fetchPackStrings(QString packId);
    QString packIdForLocale(const std::optional<AppLocale> &locale) const;
    const TelegramLanguagePackOption *packWithId(const QString &id) const;
    void scheduleRetry();
    void cancelRetry();
    void handleTdUpdate(const QJsonObject &update);
    void subscribe();

    TdClient *m_client;
    std::shared_ptr<Preferences> m_prefs;
    std::optional<AppLocale> m_appLocale;
    bool m_initialized = false;
    bool m_isLoading = false;
    std::optional<QString> m_selectedPackId;
    std::optional<QString> m_appliedPackId;
    std::optional<QString> m_lastError;
    bool m_refreshQueued = false;
    int m_retryAttempt = 0;
    bool m_retryPending = false;
    int m_retryGeneration = 0;
    QPointer<TdUpdateRouter> m_updateRouter;
    int m_updateSubscription = 0;
    QList<TelegramLanguagePackOption> m_packs;
    QHash<QString, QString> m_loadedStrings;
    std::chrono::milliseconds m_queryTimeLimit{std::chrono::seconds(20)};
};
