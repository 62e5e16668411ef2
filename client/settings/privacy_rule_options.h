#pragma once

#include <QJsonArray>
#include <QString>

// The three levels a privacy setting is shown with, in display order.
enum class PrivacyVisibilityOption { Everyone = 0, Contacts = 1, Nobody = 2 };

namespace PrivacyRules {

// The level of a rule list: the last of the three level rules wins; exceptions (users, chats,
// bots, premium users) change nothing; with no level rule, everyone.
PrivacyVisibilityOption visibilityFromRules(const QJsonArray &rules);
// The "@type" of a level's rule.
QString ruleType(PrivacyVisibilityOption option);
// The label key of a level.
QString labelKey(PrivacyVisibilityOption option);
// The rule list for a new level: the exceptions of the old list in their order, then the
// level's rule. Exceptions come first because TDLib takes the first rule that matches.
QJsonArray withLevel(const QJsonArray &rules, PrivacyVisibilityOption option);

} // namespace PrivacyRules
