#pragma once

#include "translation_provider.h"
#include "web_request.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <stdexcept>

class TranslationController;

// A translation that failed; the message is a text for the user.
class TranslationApiException : public std::runtime_error {
public:
    explicit TranslationApiException(const QString &message)
        : std::runtime_error(message.toStdString()),
          m_message(message)
    {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Where and how the web services are asked.
struct TranslationServiceOptions {
    TranslationProvider provider = TranslationProvider::tdlib;
    QString lingvaEndpoint;
    QString libreTranslateEndpoint;
    QString libreTranslateApiKey;
    QString myMemoryEndpoint;
    WebRequest::Limits limits{};

    // The controller's provider, addresses and key.
    static TranslationServiceOptions from(const TranslationController &controller);
};

// Translation through the public web services MyMemory, Lingva and LibreTranslate.
namespace ThirdPartyTranslationApi {

// The text in the target language; long texts go in chunks, one after another, whose
// translations are joined by line feeds.
QCoro::Task<QString> translate(QString text, QString targetLanguageCode, TranslationServiceOptions options);

// A service's answer as its JSON object: an error status, or a body that is no object, fails
// with a message for the user; malformed UTF-8 or JSON with the decoder's failure.
QJsonObject decodeAnswer(const WebRequest::Response &response);

// The services' form of a target code: "zh-CN", "zh-TW", else the language alone.
QString apiLanguage(const QString &code);
// Chunks of at most maxBytes of UTF-8 and at most maxCodePoints code points; a code point is
// never split.
QStringList chunksByUtf8Bytes(const QString &text, int maxBytes = 480);
QStringList chunksByCodePoints(const QString &text, int maxCodePoints = 1500);

} // namespace ThirdPartyTranslationApi

// Translation on the device, asked of the host over "vesk/native_translation".
namespace NativeTranslationApi {

// The host's translation of the text; at most 60 seconds.
QCoro::Task<QString> translate(QString text, QString targetLanguageCode);
// The on-device providers that the host offers, in the providers' order.
QCoro::Task<QList<TranslationProvider>> availableProviders();

} // namespace NativeTranslationApi
