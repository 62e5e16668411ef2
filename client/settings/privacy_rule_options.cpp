/*
 * Translates between TDLib privacy rule lists and the three levels shown. Both directions use
 * levelIndex() to tell level rules from exceptions. The two tables are indexed by the enum's
 * values, so their order has to match it.
 */
#include "privacy_rule_options.h"

#include <QJsonObject>

namespace {

constexpr const char *kLevelRules[]
    = {"userPrivacySettingRuleAllowAll", "userPrivacySettingRuleAllowContacts", "userPrivacySettingRuleRestrictAll"};
constexpr const char *kLabels[] = {"privacyVisibilityEveryone", "privacyVisibilityContacts", "privacyVisibilityNobody"};

int levelIndex(const QJsonValue &rule)
{
    const QString type = rule.toObject().value(QStringLiteral("@type")).toString();
    for (int i = 0; i < 3; ++i) {
        if (type == QLatin1String(kLevelRules[i]))
            return i;
    }
    // Exceptions end here, and so do values that are not objects, since their type reads as empty.
    return -1;
}

} // namespace

namespace PrivacyRules {

PrivacyVisibilityOption visibilityFromRules(const QJsonArray &rules)
{
    PrivacyVisibilityOption option = PrivacyVisibilityOption::Everyone;
    for (const QJsonValue &rule : rules) {
        const int index = levelIndex(rule);
        if (index >= 0)
            option = PrivacyVisibilityOption(index);
    }
    return option;
}

QString ruleType(PrivacyVisibilityOption option) { return QString::fromLatin1(kLevelRules[int(option)]); }

QString labelKey(PrivacyVisibilityOption option) { return QString::fromLatin1(kLabels[int(option)]); }

QJsonArray withLevel(const QJsonArray &rules, PrivacyVisibilityOption option)
{
    QJsonArray out;
    for (const QJsonValue &rule : rules) {
        if (levelIndex(rule) < 0 && rule.isObject())
            out.append(rule);
    }
    // The result has exactly one level rule, at its end, and
    // PrivacyRuleViewModel::exceptionCount() relies on that. An AllowUsers and an AllowContacts
    // rule set to Nobody become AllowUsers and RestrictAll.
    out.append(QJsonObject{{QStringLiteral("@type"), ruleType(option)}});
    return out;
}

} // namespace PrivacyRules
