/*
 * Backs the settings page by reading the switch, service and target language from the controller
 * on demand and writing choices back to it, so no copy here can go stale. The controller's change
 * signal is passed on as this object's own signals, which makes bindings read again. What is kept
 * here is the host's answer about on-device services: loadProviders starts the coroutine that
 * fills it, and providers and pickProvider both filter by it through listed.
 */
#include "translation_settings_view_model.h"

#include "translation_api.h"
#include "translation_controller.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTranslationSettings, "vesk.translation.settings")

TranslationSettingsViewModel::TranslationSettingsViewModel(QObject *parent) : QObject(parent)
{
    attach(&TranslationController::shared());
}

TranslationSettingsViewModel::TranslationSettingsViewModel(TranslationController *controller, QObject *parent)
    : QObject(parent)
{
    attach(controller ? controller : &TranslationController::shared());
}

void TranslationSettingsViewModel::attach(TranslationController *controller)
{
    m_controller = controller;
    connect(controller, &TranslationController::changed, this, [this] {
        emit changed();
        // The provider rows carry a selected flag taken from the controller, so they change with
        // it too.
        emit providersChanged();
    });
}

TranslationController &TranslationSettingsViewModel::controller() const
{
    // The QPointer turns null if a controller passed in is destroyed; the shared one then answers
    // instead.
    return m_controller ? *m_controller : TranslationController::shared();
}

bool TranslationSettingsViewModel::enabled() const { return controller().enabled(); }

void TranslationSettingsViewModel::setEnabled(bool on) { controller().setEnabled(on); }

QString TranslationSettingsViewModel::providerLabelKey() const
{
    return TranslationProviders::labelKey(controller().provider());
}

QString TranslationSettingsViewModel::targetLabelKey() const { return controller().targetLanguageLabel(); }

QList<TranslationProvider> TranslationSettingsViewModel::listed(const QList<TranslationProvider> &available)
{
    QList<TranslationProvider> out;
    for (TranslationProvider p : TranslationProviders::all()) {
        // Walking all() keeps the picker's order whatever the order of available. With only
        // iosSystem available, the result is tdlib, iosSystem, myMemory, lingva, libreTranslate.
        if (TranslationProviders::isOnDevice(p) && !available.contains(p))
            continue;
        out << p;
    }
    return out;
}

QVariantList TranslationSettingsViewModel::providers() const
{
    QVariantList rows;
    const TranslationProvider current = controller().provider();
    // No answer yet counts as an empty one. If the current provider is filtered out, no row is
    // selected.
    for (TranslationProvider p : listed(m_available.value_or(QList<TranslationProvider>{}))) {
        rows << QVariantMap{{QStringLiteral("key"), TranslationProviders::storageKey(p)},
                            {QStringLiteral("labelKey"), TranslationProviders::labelKey(p)},
                            {QStringLiteral("selected"), p == current}};
    }
    return rows;
}

QVariantList TranslationSettingsViewModel::languages() const
{
    QVariantList rows;
    const QString target = controller().targetLanguageCode();
    for (const TranslationLanguage &language : TranslationLanguages::all()) {
        rows << QVariantMap{{QStringLiteral("code"), language.code},
                            {QStringLiteral("labelKey"), language.labelKey},
                            {QStringLiteral("selected"), language.code == target}};
    }
    return rows;
}

void TranslationSettingsViewModel::loadProviders()
{
    if (m_asked)
        return;
    // Set before the request, so a second call while it is pending starts nothing; a failed
    // request is not repeated either.
    m_asked = true;
    fetchAvailable();
}

QCoro::Task<> TranslationSettingsViewModel::fetchAvailable()
{
    QPointer<TranslationSettingsViewModel> self(this);
    QList<TranslationProvider> available;
    try {
        available = co_await NativeTranslationApi::availableProviders();
    } catch (const std::exception &e) {
        qCInfo(lcTranslationSettings) << "no on-device services:" << e.what();
    }
    // The page may have been destroyed during the wait. After a failure, available is still empty
    // and is stored as the answer.
    if (!self)
        co_return;
    m_available = available;
    emit providersChanged();
}

void TranslationSettingsViewModel::pickProvider(const QString &key)
{
    // Searches the same rows the picker shows, so an unknown key or an unlisted service leaves the
    // controller unchanged.
    for (TranslationProvider p : listed(m_available.value_or(QList<TranslationProvider>{}))) {
        if (TranslationProviders::storageKey(p) == key) {
            controller().setProvider(p);
            return;
        }
    }
}

void TranslationSettingsViewModel::pickLanguage(const QString &code)
{
    for (const TranslationLanguage &language : TranslationLanguages::all()) {
        if (language.code == code) {
            controller().setTargetLanguageCode(code);
            return;
        }
    }
}
