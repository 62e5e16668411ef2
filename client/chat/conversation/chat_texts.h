#pragma once

#include "conversation_types.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// Texts and small parsers of the open chat's header and transcript; pure functions.
namespace ChatTexts {

// The presence label of a user status "@type".
QString statusLabel(const QString &statusType);
// The label of a chat action "@type".
QString chatActionLabel(const QString &actionType);
// What the senders of the map are doing, for the subtitle; empty when nobody acts.
QString chatActionSubtitle(const QMap<qint64, ChatActionInfo> &actions, bool isGroupOrChannel);
// Title with the member count of a group, as "Team(42)".
QString headerTitle(const QString &title, bool isGroupOrChannel, int memberCount);
// Presence and chat actions joined by " · ".
QString subtitle(bool noPresence, bool peerOnline, const QString &peerStatusText, const QString &actionText);

// The topics of a "forumTopics" answer, in answer order; topics without an id are skipped.
QList<ForumTopicOption> forumTopics(const QJsonObject &answer);
std::optional<BotMenuInfo> botMenu(const std::optional<QJsonObject> &menuButton);
// The commands of a botInfo, without those whose command is blank.
QList<BotCommandOption> botCommands(const QJsonObject &botInfo);

// Whether a text reads as the service's notice that a chat violated its terms.
bool isRestrictionNotice(const QString &text);
// The same test on an error text, which also accepts CHAT_RESTRICTED and CHANNEL_RESTRICTED.
bool isRestrictionError(const QString &errorText);

// The preview of a quoted message, as a reply header shows it.
QString replyPreview(const ChatMessage &replied);
// The join notice for the names found and the count of users left unnamed.
QString joinedText(const QStringList &names, int unnamed);

// Stars per message of a chat, supergroup, full info or send check; 0 when none.
qint64 paidMessageStars(const QJsonObject &object);
// The same price as an updateChatPaidMessageStarCount gives it.
qint64 paidMessageStarsUpdate(const QJsonObject &update);
// The auto-delete time of a chat object or an update; 0 when none.
qint64 autoDeleteSeconds(const QJsonObject &object, QLatin1StringView fallbackKey);

} // namespace ChatTexts
