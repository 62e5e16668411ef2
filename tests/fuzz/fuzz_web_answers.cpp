// The answers of the summary and translation services: the first byte picks the status, the
// rest is the body. Every failure is one of the clients' own or a decoder's; an error's code
// carries no more than a short start of its body.
#include "platform/app_errors.h"
#include "summary/summary_api.h"
#include "translation/translation_api.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const int statuses[] = {200, 201, 204, 299, 300, 302, 401, 404, 429, 500, 503, 100};
    WebRequest::Response response;
    response.status = statuses[data[0] % std::size(statuses)];
    response.body = QByteArray(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));

    try {
        const SummaryResult result = SummaryApi::readReply(response);
        if (response.status < 200 || response.status > 299 || result.bullets().size() > 5)
            __builtin_trap();
    } catch (const SummaryApiException &e) {
        // "HTTP 503: " and at most 500 characters and an ellipsis.
        if (e.code().startsWith(u"HTTP ") && e.code().size() > 10 + 501)
            __builtin_trap();
    } catch (const FormatError &) {}

    try {
        ThirdPartyTranslationApi::decodeAnswer(response);
        if (response.status < 200 || response.status > 299)
            __builtin_trap();
    } catch (const TranslationApiException &) {
    } catch (const FormatError &) {}
    return 0;
}
