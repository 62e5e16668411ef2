// Translation settings: what is read back, what the setters write, and the helpers.
#include "l10n/app_locale.h"
#include "l10n/localization_scope.h"
#include "platform/preferences.h"
#include "settings/proxy_secret_store.h"
#include "support/await_task.h"
#include "translation/translation_controller.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Holds the two stores apart from the controllers, so a test can plant values first, look at them
// afterwards, and make a second controller over the same data.
struct Stored {
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::unique_ptr<TranslationController> make() { return std::make_unique<TranslationController>(prefs, secrets); }
};

// The system's language while it lives; the app's own choice stays unset.
struct SystemLanguage {
    explicit SystemLanguage(AppLocale locale)
    {
        // The locale is captured by value, as the provider is called long after the constructor's
        // parameter is gone.
        LocalizationScope::setSystemLocaleProvider([locale] { return locale; });
    }
    // Goes back to no provider at all, not to an earlier one, so two of these must not be nested.
    ~SystemLanguage() { LocalizationScope::setSystemLocaleProvider({}); }
};

} // namespace

// With no target chosen, messages translate into the app's language, not a fixed one.
TEST(TranslationController, TheDefaultTargetIsTheAppLanguage)
{
    struct Case {
        AppLocale locale;
        QString target;
    };
    // A region without a script still decides the kind of Chinese: TW gives zh-Hant. Polish isn't
    // among the app's languages here, so the target falls back to English.
    const QList<Case> cases{
        {AppLocale("de"), "de"},
        {AppLocale("en", {}, "US"), "en"},
        {AppLocale("zh", "Hans"), "zh-Hans"},
        {AppLocale("zh", {}, "TW"), "zh-Hant"},
        {AppLocale("zh", "Hant"), "zh-Hant"},
        {AppLocale("pl"), "en"},
    };
    for (const Case &k : cases) {
        // Set before the controller is made, and ended with each round so that the next case
        // starts clean.
        SystemLanguage system(k.locale);
        Stored s;
        EXPECT_EQ(s.make()->targetLanguageCode(), k.target) << k.locale.languageTag().toStdString();
    }
}

TEST(TranslationController, DefaultsWhenNothingIsStored)
{
    SystemLanguage system(AppLocale("zh", "Hans"));
    Stored s;
    const auto c = s.make();
    EXPECT_FALSE(c->enabled());
    EXPECT_EQ(c->provider(), TranslationProvider::tdlib);
    EXPECT_EQ(c->targetLanguageCode(), "zh-Hans");
    EXPECT_EQ(c->lingvaEndpoint(), TranslationController::defaultLingvaEndpoint());
    EXPECT_TRUE(c->libreTranslateEndpoint().isEmpty());
    EXPECT_TRUE(c->libreTranslateApiKey().isEmpty());
}

TEST(TranslationController, StoredValuesReadBack)
{
    SystemLanguage system(AppLocale("zh", "Hans"));
    struct Case {
        QString storedProvider;
        TranslationProvider provider;
        QString storedTarget;
        QString target;
        QString label;
    };
    // Unknown provider names fall back to tdlib. A target of "auto" or "" follows the app's
    // language. "pl" is kept as a target although it has no label of its own, so its label is that
    // of the app's language.
    const QList<Case> cases{
        {"lingva", TranslationProvider::lingva, "de", "de", "appLocaleGerman"},
        {"libre_translate", TranslationProvider::libreTranslate, "auto", "zh-Hans", "appLocaleSimplifiedChinese"},
        {"native_on_device", TranslationProvider::tdlib, "", "zh-Hans", "appLocaleSimplifiedChinese"},
        {"deepl", TranslationProvider::tdlib, "pl", "pl", "appLocaleSimplifiedChinese"},
        {"ios_system", TranslationProvider::iosSystem, "zh-Hant", "zh-Hant", "appLocaleTraditionalChinese"},
    };
    for (const Case &k : cases) {
        Stored s;
        s.prefs->setString("translation.provider", k.storedProvider);
        s.prefs->setString("translation.targetLanguage", k.storedTarget);
        const auto c = s.make();
        EXPECT_EQ(c->provider(), k.provider) << k.storedProvider.toStdString();
        EXPECT_EQ(c->targetLanguageCode(), k.target) << k.storedTarget.toStdString();
        EXPECT_EQ(c->targetLanguageLabel(), k.label) << k.storedTarget.toStdString();
        // Reading never rewrites what is stored.
        EXPECT_EQ(s.prefs->getString("translation.provider"), k.storedProvider);
    }
}

TEST(TranslationController, SettersWriteAndNotifyOnlyOnChange)
{
    SystemLanguage system(AppLocale("zh", "Hans"));
    Stored s;
    const auto c = s.make();
    QSignalSpy changed(c.get(), &TranslationController::changed);
    c->setProvider(TranslationProvider::myMemory);
    // The second, equal call must not emit, so the count stays at 1.
    c->setProvider(TranslationProvider::myMemory);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(s.prefs->getString("translation.provider"), "my_memory");

    c->setTargetLanguageCode("auto"); // the current zh-Hans
    EXPECT_EQ(changed.count(), 1);
    // "auto" resolves to the language already in force, so nothing is written. The missing key is
    // what lets the target go on following the app's language.
    EXPECT_FALSE(s.prefs->containsKey("translation.targetLanguage"));
    c->setTargetLanguageCode("ja");
    c->setEnabled(true);
    c->setEnabled(true);
    // One signal for the provider, one for "ja" and one for enabling make three. The repeated
    // setEnabled() adds none.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(s.prefs->getString("translation.targetLanguage"), "ja");
    EXPECT_EQ(s.prefs->getBool("translation.enabled"), true);
    // An empty code is resolved before it is compared. It now differs from "ja", so zh-Hans is
    // stored as a fixed choice, and the key is not removed.
    c->setTargetLanguageCode("");
    EXPECT_EQ(s.prefs->getString("translation.targetLanguage"), "zh-Hans");

    // A new controller over the same store sees them.
    const auto again = s.make();
    EXPECT_TRUE(again->enabled());
    EXPECT_EQ(again->provider(), TranslationProvider::myMemory);
    EXPECT_EQ(again->targetLanguageCode(), "zh-Hans");
}

TEST(TranslationController, LibreTranslateKeyComesFromTheSecureStoreBeforeTheOlderPreference)
{
    Stored s;
    s.prefs->setString("translation.libreTranslateApiKey", "old-key");
    s.prefs->setString("translation.libreTranslateEndpoint", "https://libre.example");
    {
        const auto c = s.make();
        // The secure store is read asynchronously, so the key can be relied on only once this task
        // has finished.
        awaitTask(c->loadSecrets());
        EXPECT_EQ(c->libreTranslateApiKey(), "old-key");
        EXPECT_EQ(c->libreTranslateEndpoint(), "https://libre.example");
        // Moved into the secure store, and out of the preferences.
        EXPECT_EQ(awaitTask(s.secrets->read("translation.libreTranslateApiKey")), "old-key");
        EXPECT_FALSE(s.prefs->getString("translation.libreTranslateApiKey").has_value());
    }
    // Writes past the controller, straight into the secure store, so the next controller has to
    // pick up the new key from there.
    awaitTask(s.secrets->write("translation.libreTranslateApiKey", "kept-key"));
    const auto c = s.make();
    QSignalSpy changed(c.get(), &TranslationController::changed);
    awaitTask(c->loadSecrets());
    EXPECT_EQ(c->libreTranslateApiKey(), "kept-key");
    // Loading a key emits changed() once, so a settings page that is already open can refresh.
    EXPECT_EQ(changed.count(), 1);
}

TEST(TranslationController, Normalisers)
{
    SystemLanguage system(AppLocale("zh", "Hans"));
    // The blanks go first, then all the slashes at the end, so that paths can be appended with a
    // single slash.
    EXPECT_EQ(TranslationController::normalizeEndpoint("  https://lingva.example/base//  "),
              "https://lingva.example/base");
    // This form keeps the bare language: zh-Hant and zh become equal. It suits comparing
    // languages, but not choosing a target, where the script matters.
    const QList<QPair<QString, QString>> codes{
        {"zh-Hant", "zh"}, {"ZH", "zh"}, {"pt-BR", "pt"}, {"autodetect", "autodetect"}, {"EN", "en"}};
    for (const auto &[in, out] : codes)
        EXPECT_EQ(TranslationController::normalizeLanguageCode(in), out) << in.toStdString();
    // The target form resolves "auto" to the app's language and lets an unknown code such as "xx"
    // through unchanged.
    EXPECT_EQ(TranslationController::normalizeTargetLanguage("auto"), "zh-Hans");
    EXPECT_EQ(TranslationController::normalizeTargetLanguage("xx"), "xx");
}
