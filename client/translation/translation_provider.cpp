/*
 * Keeps the fixed tables behind the translation settings: the providers with their stored keys and
 * label keys, and the target languages with theirs. storageKey and fromStorage form a pair, since
 * the second finds a provider again by comparing the stored text with the first one's result for
 * the entries of all(). Two predicates sort out the web services and the on-device services; tdlib
 * belongs to neither group. Both tables are built on first use and handed out by const reference,
 * so callers share one copy.
 */
#include "translation_provider.h"

namespace TranslationProviders {

const QList<TranslationProvider> &all()
{
    // fromStorage searches this list, so a new enum value has to be added here as well as to
    // storageKey; otherwise its saved choice reads back as tdlib.
    static const QList<TranslationProvider> providers{
        TranslationProvider::tdlib,    TranslationProvider::iosSystem, TranslationProvider::androidMlKit,
        TranslationProvider::myMemory, TranslationProvider::lingva,    TranslationProvider::libreTranslate};
    return providers;
}

QString storageKey(TranslationProvider provider)
{
    // These strings end up in saved preferences. Changing one makes choices saved under the old
    // text read as tdlib.
    switch (provider) {
    case TranslationProvider::tdlib:
        return QStringLiteral("tdlib");
    case TranslationProvider::iosSystem:
        return QStringLiteral("ios_system");
    case TranslationProvider::androidMlKit:
        return QStringLiteral("android_mlkit");
    case TranslationProvider::myMemory:
        return QStringLiteral("my_memory");
    case TranslationProvider::lingva:
        return QStringLiteral("lingva");
    case TranslationProvider::libreTranslate:
        return QStringLiteral("libre_translate");
    }
    return QStringLiteral("tdlib");
}

QString labelKey(TranslationProvider provider)
{
    switch (provider) {
    case TranslationProvider::tdlib:
        return QStringLiteral("translationTelegram");
    case TranslationProvider::iosSystem:
        return QStringLiteral("translationSystem");
    case TranslationProvider::androidMlKit:
        return QStringLiteral("translationMlKitLocal");
    case TranslationProvider::myMemory:
        return QStringLiteral("MyMemory");
    case TranslationProvider::lingva:
        return QStringLiteral("Lingva");
    case TranslationProvider::libreTranslate:
        return QStringLiteral("LibreTranslate");
    }
    // Reached only by a value outside the enum.
    return {};
}

TranslationProvider fromStorage(const std::optional<QString> &stored)
{
    // The empty optional is tested first, because dereferencing it would be undefined.
    if (!stored || *stored == u"native_on_device")
        return TranslationProvider::tdlib;
    // "ios_system" fails against "tdlib", matches the second entry and returns iosSystem. The
    // comparison is case-sensitive, so "Lingva" matches nothing and ends as tdlib.
    for (const TranslationProvider provider : all()) {
        if (storageKey(provider) == *stored)
            return provider;
    }
    return TranslationProvider::tdlib;
}

bool isWebService(TranslationProvider provider)
{
    return provider == TranslationProvider::myMemory || provider == TranslationProvider::lingva
        || provider == TranslationProvider::libreTranslate;
}

bool isOnDevice(TranslationProvider provider)
{
    return provider == TranslationProvider::iosSystem || provider == TranslationProvider::androidMlKit;
}

} // namespace TranslationProviders

namespace TranslationLanguages {

const QList<TranslationLanguage> &all()
{
    // The settings page looks languages up by code and stops at the first match, so the codes must
    // stay unique.
    static const QList<TranslationLanguage> table{
        {QStringLiteral("zh-Hans"), QStringLiteral("appLocaleSimplifiedChinese")},
        {QStringLiteral("zh-Hant"), QStringLiteral("appLocaleTraditionalChinese")},
        {QStringLiteral("en"), QStringLiteral("appLocaleEnglish")},
        {QStringLiteral("ja"), QStringLiteral("appLocaleJapanese")},
        {QStringLiteral("ko"), QStringLiteral("appLocaleKorean")},
        {QStringLiteral("fr"), QStringLiteral("appLocaleFrench")},
        {QStringLiteral("de"), QStringLiteral("appLocaleGerman")},
        {QStringLiteral("es"), QStringLiteral("appLocaleSpanish")},
        {QStringLiteral("ru"), QStringLiteral("appLocaleRussian")},
        {QStringLiteral("ar"), QStringLiteral("appLocaleArabic")},
        {QStringLiteral("pt"), QStringLiteral("appLocalePortuguese")},
        {QStringLiteral("it"), QStringLiteral("appLocaleItalian")},
        {QStringLiteral("tr"), QStringLiteral("appLocaleTurkish")},
        {QStringLiteral("vi"), QStringLiteral("appLocaleVietnamese")},
        {QStringLiteral("th"), QStringLiteral("appLocaleThai")},
        {QStringLiteral("id"), QStringLiteral("appLocaleIndonesian")},
        {QStringLiteral("ms"), QStringLiteral("appLocaleMalay")},
        {QStringLiteral("hi"), QStringLiteral("appLocaleHindi")},
        {QStringLiteral("uk"), QStringLiteral("appLocaleUkrainian")},
    };
    return table;
}

} // namespace TranslationLanguages
