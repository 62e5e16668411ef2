#pragma once

#include "summary_result.h"
#include "translation/web_request.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <stdexcept>

class SummaryController;

// A summary request that failed with one of the client's codes: "not_configured", "empty",
// "timeout", "insecure_url", "response_too_large", "HTTP <status>: <body, cut short>",
// "invalid_response", "empty_choices",
// "invalid_choice", "empty_content", or the message of a connection failure.
class SummaryApiException : public std::runtime_error {
public:
    explicit SummaryApiException(const QString &code) : std::runtime_error(code.toStdString()), m_code(code) {}
    const QString &code() const { return m_code; }

private:
    QString m_code;
};

// One chat summary from an OpenAI-compatible chat-completions service.
namespace SummaryApi {

inline constexpr int kMaxLines = 80;
inline constexpr int kMaxLineLength = 280;

// The default limits: 45 seconds for each phase.
WebRequest::Limits defaultLimits();

// Summarises the chat lines (oldest first) in the reply language of the UI language code.
// The key goes only to an https address, or http on this machine. Failures other than the
// codes above (a body that is not JSON, a TLS failure, an address that does not parse) pass
// through as they are.
QCoro::Task<SummaryResult> summarize(QString chatTitle, const SummaryController &controller, QString uiLanguageCode,
                                     QStringList lines, QString rangeLabel,
                                     WebRequest::Limits limits = defaultLimits());

// The service's answer as a result: an error status, or a body that is not the expected
// shape, fails with its code; a body that is not JSON with the decoder's own failure.
SummaryResult readReply(const WebRequest::Response &response);

// The lines as they are sent: trimmed, long ones cut, blank ones dropped, the first 80.
QStringList prepareLines(const QStringList &lines);
// The name of the reply language for a UI language code ("English" when unknown).
QString replyLanguage(const QString &uiLanguageCode);
QString systemPrompt(const QString &language);
QString userMessage(const QString &chatTitle, const QString &rangeLabel, const QStringList &preparedLines);

} // namespace SummaryApi

// The reply-language code of a locale tag ("zhHans", "zhHant", "ja", ... or "en").
QString summaryUiLanguageCode(const QString &localeTag);
// The same for the app's current locale.
QString summaryUiLanguageCode();
