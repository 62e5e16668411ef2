#pragma once

#include "translation_provider.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <memory>

class Preferences;
class ProxySecretStore;

// The translation settings: the switch, the provider, the target language and the web
// services' addresses and key. Read once at construction; the setters change memory,
// notify, then write the preferences.
class TranslationController : public QObject {
    Q_OBJECT
public:
    TranslationController(std::shared_ptr<Preferences> prefs, std::shared_ptr<ProxySecretStore> secrets,
                          QObject *parent = nullptr);

    // The app's one controller, over the shared preferences and secure store; made on first use.
    static TranslationController &shared();
    // Replaces the shared controller (tests); nullptr makes a new one on next use. Not owned.
    static void setShared(TranslationController *controller);

    // Reads the LibreTranslate key from the secure store (the older preference when the store
    // has none). Until it completes the key is the older preference's, or empty.
    QCoro::Task<> loadSecrets();

    bool enabled() const { return m_enabled; }
    TranslationProvider provider() const { return m_provider; }
    QString targetLanguageCode() const { return m_target; }
    QString targetLanguageLabel() const { return labelForTarget(m_target); }
    QString lingvaEndpoint() const { return m_lingvaEndpoint; }
    QString libreTranslateEndpoint() const { return m_libreEndpoint; }
    QString libreTranslateApiKey() const { return m_libreKey; }
    QString myMemoryEndpoint() const { return m_myMemoryEndpoint; }

    void setEnabled(bool on);
    void setProvider(TranslationProvider provider);
    void setTargetLanguageCode(const QString &code);

    // The label key of the table row of the code; the first row's when none matches.
    static QString labelForTarget(const QString &code);
    // None, empty or "auto" gives the app language's target; anything else stays as it is.
    static QString normalizeTargetLanguage(const QString &code);
    // The app's language as a target of the table (English when the table has none); the
    // target while none is chosen.
    static QString appLanguageTarget();
    // Trimmed, without trailing "/".
    static QString normalizeEndpoint(const QString &text);
    // Lower case; "zh" for every Chinese code, else the part before the first "-".
    static QString normalizeLanguageCode(const QString &code);

    // The deployment's default addresses of the public Lingva instance and of MyMemory.
    static QString defaultLingvaEndpoint();
    static QString defaultMyMemoryEndpoint();

signals:
    void changed();

private:
    std::shared_ptr<Preferences> m_prefs;
    std::shared_ptr<ProxySecretStore> m_secrets;
    bool m_enabled = false;
    TranslationProvider m_provider = TranslationProvider::tdlib;
    QString m_target;
    QString m_lingvaEndpoint;
    QString m_libreEndpoint;
    QString m_libreKey;
    QString m_myMemoryEndpoint;
};
