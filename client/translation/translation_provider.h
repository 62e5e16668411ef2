#pragma once

#include <QList>
#include <QString>
#include <optional>

// Who translates a message: TDLib, the platform on the device, or a web service.
enum class TranslationProvider { tdlib, iosSystem, androidMlKit, myMemory, lingva, libreTranslate };

namespace TranslationProviders {

// Every provider, in the order of the picker.
const QList<TranslationProvider> &all();
// The value stored in the preferences.
QString storageKey(TranslationProvider provider);
// The string-table key of its label; the web services' names are shown as they stand.
QString labelKey(TranslationProvider provider);
// The provider of a stored value: the retired "native_on_device", an unknown value and none
// read as tdlib.
TranslationProvider fromStorage(const std::optional<QString> &stored);
// Whether it is one of the three web services.
bool isWebService(TranslationProvider provider);
// Whether it is translation on the device.
bool isOnDevice(TranslationProvider provider);

} // namespace TranslationProviders

// One row of the target-language table.
struct TranslationLanguage {
    QString code;
    QString labelKey;
};

namespace TranslationLanguages {
// The 19 target languages, in the order of the picker.
const QList<TranslationLanguage> &all();
} // namespace TranslationLanguages
