/*
 * Holds the translation settings in memory and carries changes to the preferences. Construction
 * takes what the preferences hold, then loadSecrets() may replace the LibreTranslate key once the
 * secure store answers, so listeners of changed() can see the key arrive late. The static
 * functions put language codes and addresses into the forms that the settings and the web requests
 * compare and send.
 */
#include "translation_controller.h"

#include "l10n/app_locale.h"
#include "l10n/localization_scope.h"
#include "platform/preferences.h"
#include "settings/proxy_secret_store.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcTranslation, "vesk.translation")

namespace {

const QString kEnabled = QStringLiteral("translation.enabled");
const QString kProvider = QStringLiteral("translation.provider");
const QString kTarget = QStringLiteral("translation.targetLanguage");
const QString kLingva = QStringLiteral("translation.lingvaEndpoint");
const QString kLibre = QStringLiteral("translation.libreTranslateEndpoint");
// Names the key's entry in the preferences and in the secure store alike; loadSecrets() relies on
// this when it moves the key.
const QString kLibreKey = QStringLiteral("translation.libreTranslateApiKey");
const QString kMyMemory = QStringLiteral("translation.myMemoryEndpoint");

// Used without a lock, so shared() and setShared() belong on one thread.
TranslationController *g_shared = nullptr;

} // namespace

TranslationController::TranslationController(std::shared_ptr<Preferences> prefs,
                                             std::shared_ptr<ProxySecretStore> secrets, QObject *parent)
    : QObject(parent),
      m_prefs(std::move(prefs)),
      m_secrets(std::move(secrets))
{
    m_enabled = m_prefs->getBool(kEnabled).value_or(false);
    m_provider = TranslationProviders::fromStorage(m_prefs->getString(kProvider));
    // An unset target is resolved to the app's language here, without writing it back to the
    // preferences.
    m_target = normalizeTargetLanguage(m_prefs->getString(kTarget).value_or(QString()));
    // The default applies only when nothing is stored. A stored empty string stays empty, and the
    // Lingva request then falls back to the default itself.
    m_lingvaEndpoint = m_prefs->getString(kLingva).value_or(defaultLingvaEndpoint());
    m_libreEndpoint = m_prefs->getString(kLibre).value_or(QString());
    m_myMemoryEndpoint = m_prefs->getString(kMyMemory).value_or(defaultMyMemoryEndpoint());
    m_libreKey = m_prefs->getString(kLibreKey).value_or(QString());
}

TranslationController &TranslationController::shared()
{
    if (!g_shared) {
        // The pointer is set before loadSecrets() starts, so a call to shared() from within it
        // finds this controller and does not make a second one.
        g_shared = new TranslationController(Preferences::shared(), ProxySecretStore::shared());
        // Runs on without an owner; it catches its own failures.
        [[maybe_unused]] QCoro::Task<> load = g_shared->loadSecrets();
    }
    return *g_shared;
}

// The earlier controller is not deleted, and loadSecrets() is not run for the new one; the caller
// sees to both.
void TranslationController::setShared(TranslationController *controller) { g_shared = controller; }

QCoro::Task<> TranslationController::loadSecrets()
{
    // The controller may be destroyed while the store is being read. The guarded pointer shows
    // this afterwards, and the copied shared pointers keep the store and the preferences alive, so
    // no member is touched before the check below.
    QPointer<TranslationController> self(this);
    const std::shared_ptr<ProxySecretStore> secrets = m_secrets;
    const std::shared_ptr<Preferences> prefs = m_prefs;
    std::optional<QString> stored;
    try {
        stored = co_await secrets->read(kLibreKey);
        if (!stored || stored->trimmed().isEmpty()) {
            // A key from the older place moves into the secure store.
            const std::optional<QString> older = prefs->getString(kLibreKey);
            if (older && !older->trimmed().isEmpty()) {
                // The order protects the key: if the write throws, the older copy is still in the
                // preferences. It also stays there when the store does not report itself
                // persistent.
                co_await secrets->write(kLibreKey, *older);
                if (secrets->persistent())
                    prefs->remove(kLibreKey);
                stored = older;
            }
        }
    } catch (const std::exception &e) {
        qCWarning(lcTranslation) << "the LibreTranslate key cannot be read from the secure store:" << e.what();
    }
    // With no key found, the one read at construction stays.
    if (!self || !stored)
        co_return;
    if (*stored != m_libreKey) {
        m_libreKey = *stored;
        emit changed();
    }
}

// Memory changes before the signal, so a listener that reads enabled() gets the new value, and one
// that sets the same value again returns at once.
void TranslationController::setEnabled(bool on)
{
    if (m_enabled == on)
        return;
    m_enabled = on;
    emit changed();
    m_prefs->setBool(kEnabled, on);
}

void TranslationController::setProvider(TranslationProvider provider)
{
    if (m_provider == provider)
        return;
    m_provider = provider;
    emit changed();
    // Stored as the key that fromStorage() reads back at the next construction.
    m_prefs->setString(kProvider, TranslationProviders::storageKey(provider));
}

void TranslationController::setTargetLanguageCode(const QString &code)
{
    // Normalizing comes before the comparison, so "auto" is compared and stored as the language it
    // stands for, for example "en".
    const QString normalized = normalizeTargetLanguage(code);
    if (normalized == m_target)
        return;
    m_target = normalized;
    emit changed();
    m_prefs->setString(kTarget, normalized);
}

QString TranslationController::labelForTarget(const QString &code)
{
    const QString normalized = normalizeTargetLanguage(code);
    const QList<TranslationLanguage> &table = TranslationLanguages::all();
    for (const TranslationLanguage &row : table) {
        if (row.code == normalized)
            return row.labelKey;
    }
    // The table must not be empty, since first() needs a row.
    return table.first().labelKey;
}

QString TranslationController::normalizeTargetLanguage(const QString &code)
{
    if (code.isEmpty() || code == u"auto")
        return appLanguageTarget();
    // Codes are not checked against the table; labelForTarget() covers unknown ones with its first
    // row.
    return code;
}

QString TranslationController::appLanguageTarget()
{
    const std::optional<AppLocale> &chosen = LocalizationScope::shared().locale();
    const AppLocale locale = chosen ? *chosen : LocalizationScope::systemLocale();
    const QString language = locale.language().toLower();
    if (language == u"zh") {
        const QString region = locale.region().toUpper();
        // Either the script or the region is enough: "zh-TW" gives "zh-Hant", while "zh-SG" and
        // plain "zh" give "zh-Hans".
        const bool traditional = locale.script().compare(u"Hant", Qt::CaseInsensitive) == 0 || region == u"TW"
            || region == u"HK" || region == u"MO";
        return traditional ? QStringLiteral("zh-Hant") : QStringLiteral("zh-Hans");
    }
    for (const TranslationLanguage &row : TranslationLanguages::all()) {
        if (row.code == language)
            return language;
    }
    return QStringLiteral("en");
}

QString TranslationController::normalizeEndpoint(const QString &text)
{
    // Spaces go first, since one after the last "/" would hide it from the loop: " a/b// " gives
    // "a/b". A text of slashes alone ends up empty.
    QString out = text.trimmed();
    while (out.endsWith(u'/'))
        out.chop(1);
    return out;
}

QString TranslationController::normalizeLanguageCode(const QString &code)
{
    const QString lower = code.toLower();
    // Script and region are dropped, so "zh-Hant" and "zh-CN" both give "zh", and "EN-us" gives
    // "en".
    if (lower.startsWith(u"zh"))
        return QStringLiteral("zh");
    return lower.section(u'-', 0, 0);
}

// The build must define the macro as a string literal, since QStringLiteral accepts nothing else.
QString TranslationController::defaultLingvaEndpoint() { return QStringLiteral(VESK_DEFAULT_LINGVA_URL); }

QString TranslationController::defaultMyMemoryEndpoint() { return QStringLiteral(VESK_DEFAULT_MYMEMORY_URL); }
