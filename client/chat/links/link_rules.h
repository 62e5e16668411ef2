#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// The pure rules of link handling: which links belong to the service, how they are
// normalised, and which outside links may be handed to the system.
namespace LinkRules {

// The six service host names: each link domain, also with "www." in front.
QStringList serviceHosts();
bool isServiceHost(const QString &host);

// A "tg:" link as trimmed, or an "https" URL on a service host; nothing for any other text.
std::optional<QString> normalizeServiceLink(const QString &link);

// 3 to 32 ASCII letters, digits and underscores, nothing else.
bool isPublicUsername(const QString &text);

// The URL an outside link opens: "https://" is put in front of a text without a scheme.
// Nothing when it does not parse.
std::optional<QUrl> externalUrl(const QString &link);

// Outside links are handed to the system only for these schemes.
bool isAllowedExternalScheme(const QString &scheme);

// Whether a link's visible text names the same place as its target, so that opening it
// needs no confirmation. An empty text is the target itself.
bool shownTextMatches(const QString &shownText, const QUrl &target);

// The target as the confirmation shows it: host in its ASCII form, so that look-alike
// letters stay visible.
QString displayedTarget(const QUrl &target);

// "-100" followed by the channel number, read back; nothing when it does not fit.
std::optional<qint64> privateChannelChatId(qint64 channelNumber);

} // namespace LinkRules
