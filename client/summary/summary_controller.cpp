#include "summary_controller.h"

#include "platform/app_errors.h"
#include "platform/preferences.h"
#include "settings/proxy_secret_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>
#include <algorithm>

Q_LOGGING_CATEGORY(lcSummary, "vesk.summary")

namespace {

const QString kEnabled = QStringLiteral("summary.enabled");
const QString kBaseUrl = QStringLiteral("summary.baseUrl");
const QString kModel = QStringLiteral("summary.model");
const QString kCache = QStringLiteral("summary.cache.v2");
const QString kOldCache = QStringLiteral("summary.cache");
// The user's key: its name in the secure store, and its older place in the preferences.
const QString kApiKey = QStringLiteral("summary.apiKey");

SummaryController *g_shared = nullptr;

QString withoutTrailingSlashes(QString text)
{
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

// A JSON text of the value (a key or a string) with its quotes.
QByteArray jsonString(const QString &text)
{
    const QByteArray list = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return list.mid(1, list.size() - 2);
}

} // namespace

SummaryController::SummaryController(std::shared_ptr<Preferences> prefs, std::shared_ptr<ProxySecretStore> secrets,
                                     Deployment deployment, QObject *parent)
    : QObject(parent),
      m_prefs(std::move(prefs)),
      m_secrets(std::move(secrets)),
      m_deployment(std::move(deployment))
{
    m_enabled = m_prefs->getBool(kEnabled).value_or(true);
    m_baseUrl = m_prefs->getString(kBaseUrl).value_or(defaultBaseUrl());
    m_model = m_prefs->getString(kModel).value_or(defaultModel());
    loadCache();
}

SummaryController &SummaryController::shared()
{
    if (!g_shared) {
        g_shared = new SummaryController(Preferences::shared(), ProxySecretStore::shared());
        // Runs on without an owner; it catches its own failures.
        [[maybe_unused]] QCoro::Task<> load = g_shared->loadSecrets();
    }
    return *g_shared;
}

void SummaryController::setShared(SummaryController *controller) { g_shared = controller; }

SummaryController::Deployment SummaryController::Deployment::build()
{
    return {QStringLiteral(VESK_DEFAULT_SUMMARY_BASE_URL), QStringLiteral(VESK_DEFAULT_SUMMARY_API_KEY)};
}

QCoro::Task<> SummaryController::loadSecrets()
{
    QPointer<SummaryController> self(this);
    const std::shared_ptr<ProxySecretStore> secrets = m_secrets;
    const std::shared_ptr<Preferences> prefs = m_prefs;
    std::optional<QString> stored;
    try {
        stored = co_await secrets->read(kApiKey);
        if (!stored || stored->trimmed().isEmpty()) {
            const std::optional<QString> older = prefs->getString(kApiKey);
            if (older && !older->trimmed().isEmpty()) {
                co_await secrets->write(kApiKey, older->trimmed());
                // Moved only where it outlives the process; else it stays where it was.
                if (secrets->persistent())
                    prefs->remove(kApiKey);
                stored = older;
            }
        }
    } catch (const std::exception &e) {
        qCWarning(lcSummary) << "the summary key cannot be read from the secure store:" << e.what();
    }
    if (!self)
        co_return;
    std::optional<QString> key;
    if (stored && !stored->trimmed().isEmpty())
        key = stored->trimmed();
    if (key != m_apiKey) {
        m_apiKey = key;
        emit changed();
    }
}

bool SummaryController::isUsingBuiltinApiKey() const { return !m_apiKey || m_apiKey->trimmed().isEmpty(); }

QString SummaryController::effectiveApiKey() const
{
    if (!isUsingBuiltinApiKey())
        return m_apiKey->trimmed();
    if (withoutTrailingSlashes(m_baseUrl.trimmed()) != withoutTrailingSlashes(defaultBaseUrl().trimmed()))
        return {};
    return builtinSummaryApiKey();
}

bool SummaryController::isConfigured() const { return !m_baseUrl.trimmed().isEmpty() && !effectiveApiKey().isEmpty(); }

void SummaryController::storeKey(std::optional<QString> key)
{
    const std::shared_ptr<ProxySecretStore> secrets = m_secrets;
    const auto run = [](std::shared_ptr<ProxySecretStore> store, std::optional<QString> value) -> QCoro::Task<> {
        try {
            if (value)
                co_await store->write(kApiKey, *value);
            else
                co_await store->remove(kApiKey);
        } catch (const std::exception &e) {
            qCWarning(lcSummary) << "the summary key cannot be kept in the secure store:" << e.what();
        }
    };
    [[maybe_unused]] QCoro::Task<> pending = run(secrets, std::move(key));
}

void SummaryController::setEnabled(bool on)
{
    if (m_enabled == on)
        return;
    m_enabled = on;
    emit changed();
    m_prefs->setBool(kEnabled, on);
}

void SummaryController::setApiKey(const QString &key)
{
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty()) {
        if (!m_apiKey)
            return;
        m_apiKey.reset();
        emit changed();
        storeKey(std::nullopt);
        return;
    }
    if (m_apiKey == trimmed)
        return;
    m_apiKey = trimmed;
    const bool turnOn = !m_enabled;
    m_enabled = true;
    emit changed();
    storeKey(trimmed);
    if (turnOn)
        m_prefs->setBool(kEnabled, true);
}

void SummaryController::setModel(const QString &model)
{
    QString trimmed = model.trimmed();
    if (trimmed == m_model)
        return;
    if (trimmed.isEmpty())
        trimmed = defaultModel();
    if (trimmed == m_model)
        return;
    m_model = trimmed;
    emit changed();
    m_prefs->setString(kModel, trimmed);
}

void SummaryController::setBaseUrl(const QString &url)
{
    QString next = withoutTrailingSlashes(url.trimmed());
    if (next == m_baseUrl)
        return;
    if (next.isEmpty())
        next = defaultBaseUrl();
    if (next == m_baseUrl)
        return;
    m_baseUrl = next;
    emit changed();
    m_prefs->setString(kBaseUrl, next);
}

void SummaryController::restoreDefaults()
{
    m_enabled = true;
    m_baseUrl = defaultBaseUrl();
    m_apiKey.reset();
    m_model = defaultModel();
    emit changed();
    m_prefs->setBool(kEnabled, true);
    m_prefs->setString(kBaseUrl, m_baseUrl);
    m_prefs->setString(kModel, m_model);
    m_prefs->remove(kApiKey);
    storeKey(std::nullopt);
}

QString SummaryController::cacheKey(qint64 chatId, qint64 messageId, SummaryTimeRange range)
{
    return QString::number(chatId) + u':' + QString::number(messageId) + u':' + SummaryTimeRanges::name(range);
}

QStringList SummaryController::cacheKeys() const
{
    QStringList keys;
    for (const Entry &e : m_cache)
        keys << e.key;
    return keys;
}

std::optional<SummaryResult> SummaryController::cachedSummary(qint64 chatId, qint64 messageId, SummaryTimeRange range)
{
    const QString key = cacheKey(chatId, messageId, range);
    const auto it = std::find_if(m_cache.begin(), m_cache.end(), [&](const Entry &e) { return e.key == key; });
    if (it == m_cache.end())
        return std::nullopt;
    if (it->at.msecsTo(m_now()) <= kCacheMaxAgeSeconds * 1000)
        return it->result;
    m_cache.erase(it);
    saveCache();
    return std::nullopt;
}

void SummaryController::putCache(qint64 chatId, qint64 messageId, SummaryTimeRange range, const SummaryResult &result)
{
    const QString key = cacheKey(chatId, messageId, range);
    const QDateTime now = m_now();
    const auto it = std::find_if(m_cache.begin(), m_cache.end(), [&](const Entry &e) { return e.key == key; });
    if (it != m_cache.end()) {
        it->result = result;
        it->at = now;
    } else {
        m_cache.append({key, result, now});
    }
    if (m_cache.size() > kCacheLimit) {
        QList<Entry> byTime = m_cache;
        std::stable_sort(byTime.begin(), byTime.end(), [](const Entry &a, const Entry &b) { return a.at < b.at; });
        QSet<QString> dropped;
        for (qsizetype i = 0; i < m_cache.size() - kCacheLimit; ++i)
            dropped.insert(byTime[i].key);
        m_cache.removeIf([&](const Entry &e) { return dropped.contains(e.key); });
    }
    saveCache();
}

void SummaryController::saveCache()
{
    // Written by hand: the entries keep the cache's order, which a QJsonObject would sort.
    QByteArray text = "{";
    for (qsizetype i = 0; i < m_cache.size(); ++i) {
        const Entry &e = m_cache[i];
        if (i)
            text += ',';
        const QJsonObject value{{QStringLiteral("result"), e.result.toJson()},
                                {QStringLiteral("at"), double(e.at.toMSecsSinceEpoch())}};
        text += jsonString(e.key) + ':' + QJsonDocument(value).toJson(QJsonDocument::Compact);
    }
    text += '}';
    m_prefs->setString(kCache, QString::fromUtf8(text));
}

void SummaryController::loadCache()
{
    std::optional<QString> text = m_prefs->getString(kCache);
    if (!text)
        text = m_prefs->getString(kOldCache);
    if (!text || text->isEmpty())
        return;
    try {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            throw FormatError(error.errorString());
        if (!document.isObject())
            return;
        const QJsonObject entries = document.object();
        // A JSON object comes back sorted by key; the entries are taken in the order of
        // their times, which is the order they were stored in unless one was refreshed.
        QList<QPair<qint64, QString>> order;
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            const QJsonValue at = it.value().toObject().value(QStringLiteral("at"));
            order.append({at.isDouble() ? qint64(at.toDouble()) : 0, it.key()});
        }
        std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &[unused, key] : order) {
            const QJsonValue value = entries.value(key);
            if (!value.isObject())
                continue;
            const QJsonObject entry = value.toObject();
            const QJsonValue at = entry.value(QStringLiteral("at"));
            if (at.isUndefined() || at.isNull())
                continue;
            if (!at.isDouble())
                throw FormatError(QStringLiteral("the time of \"%1\" is not a number").arg(key));
            const double ms = at.toDouble();
            // QDateTime's range is far wider; beyond a few thousand years a time is damage.
            if (!(ms > -1e15 && ms < 1e15))
                throw FormatError(QStringLiteral("the time of \"%1\" is out of range").arg(key));
            const QJsonValue payload = entry.contains(QStringLiteral("result")) ? entry.value(QStringLiteral("result"))
                                                                                : entry.value(QStringLiteral("text"));
            const std::optional<SummaryResult> result = SummaryResult::fromCachePayload(payload);
            if (!result)
                continue;
            m_cache.append({key, *result, QDateTime::fromMSecsSinceEpoch(qint64(ms))});
        }
    } catch (const std::exception &e) {
        qCWarning(lcSummary).noquote() << "Summary cache load failed: " + QString::fromUtf8(e.what());
    }
}
