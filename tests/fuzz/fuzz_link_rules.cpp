// The link rules over any text: the input is a link and, after the first line feed, the text
// shown for it.
#include "chat/links/link_rules.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype cut = text.indexOf(u'\n');
    const QString link = cut < 0 ? text : text.left(cut);
    const QString shown = cut < 0 ? QString() : text.mid(cut + 1);

    // A link taken for the service's own stays on a service host.
    if (const std::optional<QString> normalized = LinkRules::normalizeServiceLink(link)) {
        if (!normalized->startsWith(QLatin1StringView("tg:"), Qt::CaseInsensitive)
            && !LinkRules::isServiceHost(QUrl(*normalized, QUrl::StrictMode).host()))
            __builtin_trap();
    }
    if (LinkRules::isPublicUsername(link)) {
        if (link.size() < 3 || link.size() > 32)
            __builtin_trap();
        for (const QChar c : link) {
            if (c.unicode() > 0x7f || !(c.isLetterOrNumber() || c == u'_'))
                __builtin_trap();
        }
    }
    if (const std::optional<QUrl> url = LinkRules::externalUrl(link)) {
        LinkRules::isAllowedExternalScheme(url->scheme());
        LinkRules::displayedTarget(*url);
        // A shown text that passes without confirmation names the target's own host.
        if (LinkRules::shownTextMatches(shown, *url) && !shown.trimmed().isEmpty()) {
            const QString scheme = url->scheme().toLower();
            const std::optional<QUrl> shownUrl = LinkRules::externalUrl(shown);
            if (scheme != QLatin1StringView("mailto") && scheme != QLatin1StringView("tel")) {
                if (!shownUrl)
                    __builtin_trap();
                const QByteArray a = QUrl::toAce(shownUrl->host()).toLower();
                const QByteArray b = QUrl::toAce(url->host()).toLower();
                if (a != b || (a.isEmpty() && shownUrl->host().toLower() != url->host().toLower()))
                    __builtin_trap();
            }
        }
    }
    if (size >= 8) {
        qint64 number = 0;
        std::memcpy(&number, data, 8);
        if (const std::optional<qint64> id = LinkRules::privateChannelChatId(number); id && *id >= 0)
            __builtin_trap();
    }
    return 0;
}
