// Links and small documents from outside: proxy links, the proxy catalog, theme share links
// and payloads, emoji-font manifest entries.
#include "platform/app_errors.h"
#include "settings/proxy_catalog.h"
#include "settings/proxy_config.h"
#include "settings/theme_pack.h"
#include "theme/emoji_font_manifest_entry.h"

#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

// Feeds one input to every parser here, as UTF-8 text, raw bytes or a JSON object, and drops the
// results. Only a crash or an exception other than the FormatError caught around two of the calls
// stops the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Wraps the input without copying it, so bytes must not outlive data.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    ProxyConfig::fromTelegramUrl(text);
    ThemePack::tryParseLink(text, ThemePack::linkHost());
    ThemePack::tryParsePayload(text);
    try {
        ProxyCatalog::parseBody(bytes);
    } catch (const FormatError &) {}
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (doc.isObject()) {
        EmojiFontManifestEntry::tryParse(doc.object());
        // Has its own try, since a body the catalog rejects must still reach this step.
        try {
            ThemePack::fromJson(doc.object());
        } catch (const FormatError &) {}
    }
    return 0;
}
