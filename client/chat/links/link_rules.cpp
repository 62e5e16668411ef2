/*
 * Sorts link text into service links and outside URLs and judges whether a label names its target,
 * working only from its arguments and the domain list of ProxyConfig. Service links are held
 * against that list once a missing scheme is filled in. Outside links go through externalUrl,
 * which shownTextMatches also applies to the label, so that a bare host in a label can be compared
 * with a full target. Unusable text gives an empty optional or false.
 */
#include "link_rules.h"

#include "settings/proxy_config.h"

#include <QRegularExpression>

namespace LinkRules {

QStringList serviceHosts()
{
    QStringList hosts;
    for (const QString &domain : ProxyConfig::linkDomains()) {
        hosts << domain;
        hosts << QStringLiteral("www.") + domain;
    }
    return hosts;
}

bool isServiceHost(const QString &host) { return serviceHosts().contains(host.toLower()); }

std::optional<QString> normalizeServiceLink(const QString &link)
{
    QString text = link.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Returned before any URL parsing or host check, so a caller still has to judge what follows
    // the prefix.
    if (text.toLower().startsWith(QLatin1StringView("tg:")))
        return text;
    if (!text.contains(QLatin1StringView("://")))
        text.prepend(QLatin1StringView("https://"));
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    if (!isServiceHost(url.host()))
        return std::nullopt;
    // Comes after the host check and makes the http and https forms of one service link the same
    // string.
    url.setScheme(QStringLiteral("https"));
    return url.toString(QUrl::FullyEncoded);
}

bool isPublicUsername(const QString &text)
{
    // The \z anchor matters: $ would also accept a name followed by a line break.
    static const QRegularExpression rule(QStringLiteral("\\A[A-Za-z0-9_]{3,32}\\z"));
    return rule.match(text).hasMatch();
}

std::optional<QUrl> externalUrl(const QString &link)
{
    QString text = link.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (!text.contains(QLatin1StringView("://")) && !text.startsWith(QLatin1StringView("tg:"))
        && !text.startsWith(QLatin1StringView("mailto:"), Qt::CaseInsensitive)
        && !text.startsWith(QLatin1StringView("tel:"), Qt::CaseInsensitive))
        text.prepend(QLatin1StringView("https://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

bool isAllowedExternalScheme(const QString &scheme)
{
    const QString s = scheme.toLower();
    return s == QLatin1StringView("http") || s == QLatin1StringView("https") || s == QLatin1StringView("mailto")
        || s == QLatin1StringView("tel");
}

namespace {

// Scheme-less, lower-case host in its ASCII form, no trailing slash.
QString comparable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1StringView("mailto") || scheme == QLatin1StringView("tel"))
        return url.path(QUrl::FullyDecoded).toLower();
    // "tg:n" names a path and "tg://n" a host: the two are different places, told apart by
    // the first character.
    QString text = url.authority().isEmpty() && url.host().isEmpty() ? QStringLiteral("p:") : QStringLiteral("//");
    text += QString::fromLatin1(QUrl::toAce(url.host())).toLower();
    if (url.port() != -1)
        text += u':' + QString::number(url.port());
    QString path = url.path(QUrl::FullyEncoded);
    // "example.com/a/" and "example.com/a" both end up as "//example.com/a", and a bare "/" path
    // vanishes.
    while (path.endsWith(u'/'))
        path.chop(1);
    text += path;
    if (url.hasQuery())
        text += u'?' + url.query(QUrl::FullyEncoded);
    if (url.hasFragment())
        text += u'#' + url.fragment(QUrl::FullyEncoded);
    return text;
}

} // namespace

bool shownTextMatches(const QString &shownText, const QUrl &target)
{
    // A user name before the host hides the real host behind a familiar one.
    if (!target.userInfo().isEmpty())
        return false;
    QString shown = shownText.trimmed();
    if (shown.isEmpty())
        return true;
    const QString targetScheme = target.scheme().toLower();
    if (targetScheme == QLatin1StringView("mailto") || targetScheme == QLatin1StringView("tel")) {
        if (shown.startsWith(targetScheme + u':', Qt::CaseInsensitive))
            shown = shown.mid(targetScheme.size() + 1);
        return shown.compare(target.path(QUrl::FullyDecoded), Qt::CaseInsensitive) == 0;
    }
    // A shown text with another scheme is another place.
    const std::optional<QUrl> shownUrl = externalUrl(shown);
    if (!shownUrl || !shownUrl->userInfo().isEmpty())
        return false;
    const QString a = shownUrl->scheme().toLower();
    const QString b = target.scheme().toLower();
    const auto web = [](const QString &s) { return s == QLatin1StringView("http") || s == QLatin1StringView("https"); };
    // comparable() leaves the scheme out, so a difference must be caught here; only http and https
    // count as equal.
    if (a != b && !(web(a) && web(b)))
        return false;
    return comparable(*shownUrl) == comparable(target);
}

QString displayedTarget(const QUrl &target) { return QString::fromLatin1(target.toEncoded()); }

std::optional<qint64> privateChannelChatId(qint64 channelNumber)
{
    if (channelNumber < 0)
        return std::nullopt;
    bool ok = false;
    // Joined as decimal text, not added to a fixed offset: 5 gives -1005 and 1234567890 gives
    // -1001234567890. Up to 16 digits fit; 17 make a 20-digit number, which toLongLong rejects.
    const qint64 id = (QStringLiteral("-100") + QString::number(channelNumber)).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

} // namespace LinkRules
