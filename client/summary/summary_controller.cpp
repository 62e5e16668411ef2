/*
 * Keeps the summary service's settings and a cache of finished summaries. The switch, address and
 * model live in the preferences and are read at construction; the user's key lives in the secure
 * store and arrives later through loadSecrets, so until then only the built-in key can apply.
 * Setters change memory first, emit changed() and then write, which lets listeners react without
 * waiting for storage. The cache is a list in memory, loaded at construction and written whole to
 * its file after each change.
 */
#include "summary_controller.h"

#include "platform/app_errors.h"
#include "platform/preferences.h"
#include "platform/private_files.h"
#include "settings/proxy_secret_store.h"
#include "tdlib/json_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <limits>

Q_LOGGING_CATEGORY(lcSummary, "vesk.summary")

namespace {

const QString kEnabled = QStringLiteral("summary.enabled");
const QString kBaseUrl = QStringLiteral("summary.baseUrl");
const QString kModel = QStringLiteral("summary.model");
// Two places in the preferences where the cache used to be; loadCache empties both.
const QString kCache = QStringLiteral("summary.cache.v2");
const QString kOldCache = QStringLiteral("summary.cache");
// The user's key: its name in the secure store, and its older place in the preferences.
const QString kApiKey = QStringLiteral("summary.apiKey");

SummaryController *g_shared = nullptr;

// Lets addresses that differ only in trailing slashes compare as equal.
QString withoutTrailingSlashes(QString text)
{
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

// A JSON text of the value (a key or a string) with its quotes.
QByteArray jsonString(const QString &text)
{
    // QJsonDocument takes only arrays and objects at the top, so the text goes in as a one-element
    // array and loses its brackets: ["5:9"] becomes "5:9" with its quotes.
    const QByteArray list = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return list.mid(1, list.size() - 2);
}

} // namespace

SummaryController::SummaryController(std::shared_ptr<Preferences> prefs, std::shared_ptr<ProxySecretStore> secrets,
                                     Deployment deployment, QString cacheFile, QObject *parent)
    : QObject(parent),
      m_prefs(std::move(prefs)),
      m_secrets(std::move(secrets)),
      m_deployment(std::move(deployment)),
      m_cacheFile(std::move(cacheFile))
{
    // The preferences are used at once, so prefs must not be null. A setting that was never saved
    // takes its default.
    m_enabled = m_prefs->getBool(kEnabled).value_or(true);
    m_baseUrl = m_prefs->getString(kBaseUrl).value_or(defaultBaseUrl());
    m_model = m_prefs->getString(kModel).value_or(defaultModel());
    loadCache();
}

SummaryController &SummaryController::shared()
{
    // Created on first use unless setShared has already supplied one.
    if (!g_shared) {
        g_shared = new SummaryController(Preferences::shared(), ProxySecretStore::shared(), Deployment::build(),
                                         defaultCacheFile());
        // Runs on without an owner; it catches its own failures.
        [[maybe_unused]] QCoro::Task<> load = g_shared->loadSecrets();
    }
    return *g_shared;
}

QString SummaryController::defaultCacheFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/summary-cache.json");
}

void SummaryController::setShared(SummaryController *controller) { g_shared = controller; }

SummaryController::Deployment SummaryController::Deployment::build()
{
    return {QStringLiteral(VESK_DEFAULT_SUMMARY_BASE_URL), QStringLiteral(VESK_DEFAULT_SUMMARY_API_KEY)};
}

QCoro::Task<> SummaryController::loadSecrets()
{
    // The object may be destroyed while a co_await is pending. The two shared pointers are copied
    // so that the steps up to the check of self never touch a member.
    QPointer<SummaryController> self(this);
    const std::shared_ptr<ProxySecretStore> secrets = m_secrets;
    const std::shared_ptr<Preferences> prefs = m_prefs;
    std::optional<QString> stored;
    try {
        stored = co_await secrets->read(kApiKey);
        // Only a missing or blank key in the secure store leads to the older copy; a real one
        // there wins.
        if (!stored || stored->trimmed().isEmpty()) {
            const std::optional<QString> older = prefs->getString(kApiKey);
            if (older && !older->trimmed().isEmpty()) {
                // Written before the older copy is removed, so a write that throws leaves that
                // copy in place.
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
    // From here on members are used, which is allowed only while the object lives.
    if (!self)
        co_return;
    std::optional<QString> key;
    if (stored && !stored->trimmed().isEmpty())
        key = stored->trimmed();
    // A start without a user key compares unset with unset and emits nothing.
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
    // The built-in key goes only with the default address. If the user enters another address and
    // no key of their own, the result is empty, and the built-in key is not sent to a foreign
    // server.
    if (withoutTrailingSlashes(m_baseUrl.trimmed()) != withoutTrailingSlashes(defaultBaseUrl().trimmed()))
        return {};
    return builtinSummaryApiKey();
}

// With a key of the user's own, any address that is not blank will do; without one, it takes the
// default address and a built-in key that is not empty.
bool SummaryController::isConfigured() const { return !m_baseUrl.trimmed().isEmpty() && !effectiveApiKey().isEmpty(); }

void SummaryController::storeKey(std::optional<QString> key)
{
    const std::shared_ptr<ProxySecretStore> secrets = m_secrets;
    // The lambda captures nothing and takes its values as parameters, because a coroutine copies
    // parameters into its frame while captures would die with the lambda at the end of storeKey.
    const auto run = [](std::shared_ptr<ProxySecretStore> store, std::optional<QString> value) -> QCoro::Task<> {
        // Nobody awaits this task, so a failure has to be caught and logged here. The key in
        // memory stays in use either way.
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
    // A blank key means removal, and removing a key that is not set does nothing.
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
    // Entering a key also switches summaries on. The old state is noted first so that the
    // preference is written only if it changed, and one changed() covers both fields.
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
    // Compared again because blank input has become the default: clearing the field while the
    // default model is in use must not emit or write.
    if (trimmed == m_model)
        return;
    m_model = trimmed;
    emit changed();
    m_prefs->setString(kModel, trimmed);
}

void SummaryController::setBaseUrl(const QString &url)
{
    // Stored without trailing slashes. As in setModel, the second comparison covers blank input
    // that turned into the default.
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
    // Emitted once all four fields are set, so no listener sees a mix of old and default values.
    emit changed();
    m_prefs->setBool(kEnabled, true);
    m_prefs->setString(kBaseUrl, m_baseUrl);
    m_prefs->setString(kModel, m_model);
    // The older copy must go too, or loadSecrets would find the secure store empty at the next
    // start and bring the key back.
    m_prefs->remove(kApiKey);
    storeKey(std::nullopt);
}

QString SummaryController::cacheKey(qint64 chatId, qint64 messageId, SummaryTimeRange range)
{
    // Chat 5 and message 9 give "5:9:" followed by the range's name, so each range of the same
    // message has its own entry.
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
    // A time ahead of the clock is no younger than any other: it has expired.
    const qint64 age = it->at.msecsTo(m_now());
    // The limit is inclusive: an entry exactly kCacheMaxAgeSeconds old is still returned.
    if (age >= 0 && age <= kCacheMaxAgeSeconds * 1000)
        return it->result;
    // An expired entry is removed on lookup and the file rewritten, so this getter can write to
    // disk. The iterator is invalid after the erase.
    m_cache.erase(it);
    saveCache();
    return std::nullopt;
}

void SummaryController::putCache(qint64 chatId, qint64 messageId, SummaryTimeRange range, const SummaryResult &result)
{
    const QString key = cacheKey(chatId, messageId, range);
    const SummaryResult shown = result.shownParts();
    // A result whose compact JSON is over the limit is not cached, and the cache stays as it was.
    if (QJsonDocument(shown.toJson()).toJson(QJsonDocument::Compact).size() > kCacheEntryMaxBytes)
        return;
    const QDateTime now = m_now();
    const auto it = std::find_if(m_cache.begin(), m_cache.end(), [&](const Entry &e) { return e.key == key; });
    if (it != m_cache.end()) {
        // A refreshed entry keeps its place in the list and gets a new time, so place alone does
        // not tell age.
        it->result = shown;
        it->at = now;
    } else {
        m_cache.append({key, shown, now});
    }
    if (m_cache.size() > kCacheLimit) {
        // The oldest entries by time go, not the first in the list. A sorted copy picks them, so
        // the survivors keep their order; with three entries too many, the three earliest times
        // are dropped. On equal times the one placed earlier goes first.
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
        // The time is kept as epoch milliseconds in a double, the form loadCacheText expects.
        const QJsonObject value{{QStringLiteral("result"), e.result.toJson()},
                                {QStringLiteral("at"), double(e.at.toMSecsSinceEpoch())}};
        text += jsonString(e.key) + ':' + QJsonDocument(value).toJson(QJsonDocument::Compact);
    }
    text += '}';
    // Without a file path the cache lives in memory only.
    if (m_cacheFile.isEmpty())
        return;
    PrivateFiles::ensureFolder(QFileInfo(m_cacheFile).absolutePath());
    // QSaveFile writes to a temporary file and replaces the real one on commit, so a failed or
    // short write leaves the previous cache intact.
    QSaveFile file(m_cacheFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        qCWarning(lcSummary) << "the summary cache cannot be written:" << file.errorString();
}

void SummaryController::loadCache()
{
    // Older builds kept the cache in the preferences; it moves to the cache file, and a huge
    // one is dropped unread.
    std::optional<QString> older = m_prefs->getString(kCache);
    // The newer name wins when both are present.
    if (!older)
        older = m_prefs->getString(kOldCache);
    const bool migrate = m_prefs->containsKey(kCache) || m_prefs->containsKey(kOldCache);
    // Removed whatever their size or content; the text needed below is already in older.
    if (migrate) {
        m_prefs->remove(kCache);
        m_prefs->remove(kOldCache);
    }
    QFile file(m_cacheFile);
    // A cache file that opens takes precedence, even when it is too large to load; the preference
    // text is used only when there is none to open.
    if (!m_cacheFile.isEmpty() && file.open(QIODevice::ReadOnly)) {
        if (file.size() > kCacheFileMaxBytes)
            qCWarning(lcSummary) << "Summary cache load failed: the file is too large";
        else
            loadCacheText(file.readAll());
    } else if (older && older->size() <= kCacheFileMaxBytes) {
        loadCacheText(older->toUtf8());
    }
    if (migrate) {
        // Only the shown parts of each entry are kept.
        for (Entry &e : m_cache)
            e.result = e.result.shownParts();
        // Writes the file now, since the copy in the preferences is already gone.
        saveCache();
    }
}

void SummaryController::loadCacheText(const QByteArray &text)
{
    if (text.isEmpty())
        return;
    try {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError)
            throw FormatError(error.errorString());
        if (!document.isObject())
            return;
        const QJsonObject entries = document.object();
        // A JSON object comes back sorted by key; the entries are taken in the order of
        // their times, which is the order they were stored in unless one was refreshed.
        QList<QPair<qint64, QString>> order;
        // A time past any integer sorts last; its entry fails when its turn comes.
        constexpr qint64 kLast = std::numeric_limits<qint64>::max();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            const QJsonValue at = it.value().toObject().value(QStringLiteral("at"));
            // An entry without a numeric time gets 0 here, which only gives it a place in the
            // order; the loop below judges it properly.
            const qint64 ms = at.isDouble() ? TdJson::truncatedInteger(at.toDouble()).value_or(kLast) : 0;
            order.append({ms, it.key()});
        }
        // Stable, so entries with equal times stay in key order and each load gives the same list.
        std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &[unused, key] : order) {
            const QJsonValue value = entries.value(key);
            // A value that is not an object, or has no time, costs only its own entry. A time of
            // the wrong type or out of range throws and ends the load.
            if (!value.isObject())
                continue;
            const QJsonObject entry = value.toObject();
            const QJsonValue at = entry.value(QStringLiteral("at"));
            if (at.isUndefined() || at.isNull())
                continue;
            if (!at.isDouble())
                throw FormatError(QStringLiteral("the time of \"%1\" is not a number").arg(key));
            // QDateTime's range is far wider; beyond a few thousand years a time is damage.
            const std::optional<qint64> ms = TdJson::truncatedInteger(at.toDouble());
            // The bound of 10^15 milliseconds is about 31,700 years either side of 1970.
            if (!ms || *ms <= -1'000'000'000'000'000 || *ms >= 1'000'000'000'000'000)
                throw FormatError(QStringLiteral("the time of \"%1\" is out of range").arg(key));
            // Entries may hold their payload under "result" or "text"; "result" is preferred when
            // present.
            const QJsonValue payload = entry.contains(QStringLiteral("result")) ? entry.value(QStringLiteral("result"))
                                                                                : entry.value(QStringLiteral("text"));
            const std::optional<SummaryResult> result = SummaryResult::fromCachePayload(payload);
            if (!result)
                continue;
            m_cache.append({key, *result, QDateTime::fromMSecsSinceEpoch(*ms)});
        }
    } catch (const std::exception &e) {
        // Entries appended before the failure stay in the cache, as nothing here clears it.
        qCWarning(lcSummary).noquote() << "Summary cache load failed: " + QString::fromUtf8(e.what());
    }
}
