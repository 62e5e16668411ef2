#include "keyword_blocker.h"

#include "platform/preferences.h"

#include <QSet>

using namespace Qt::StringLiterals;

KeywordBlocker &KeywordBlocker::shared()
{
    static KeywordBlocker *instance = new KeywordBlocker;
    return *instance;
}

KeywordBlocker::KeywordBlocker(QObject *parent) : QObject(parent) {}

void KeywordBlocker::initialize(std::shared_ptr<Preferences> prefs)
{
    m_prefs = std::move(prefs);
    if (!m_prefs)
        return;
    m_rules = normalized(m_prefs->getStringList(u"spamBlockKeywords"_s).value_or(QStringList()));
    m_listUrl = m_prefs->getString(u"spamBlockKeywordListUrl"_s).value_or(QString()).trimmed();
    m_enabled = m_prefs->getBool(u"spamBlockKeywordsEnabled"_s).value_or(true);
    m_expressions.clear();
}

QStringList KeywordBlocker::normalized(const QStringList &rules)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &rule : rules) {
        const QString trimmed = rule.trimmed();
        if (trimmed.isEmpty())
            continue;
        const QString lower = trimmed.toLower();
        if (seen.contains(lower))
            continue;
        seen.insert(lower);
        out.append(trimmed);
    }
    return out;
}

const std::optional<QRegularExpression> &KeywordBlocker::expressionFor(const QString &rule) const
{
    auto it = m_expressions.find(rule);
    if (it != m_expressions.end())
        return *it;
    std::optional<QRegularExpression> expression;
    QString pattern;
    bool ignoreCase = true;
    bool usable = false;
    if (rule.startsWith(u"re:"_s) || rule.startsWith(u"regex:"_s)) {
        pattern = rule.mid(rule.indexOf(u':') + 1).trimmed();
        usable = !pattern.isEmpty();
    } else if (rule.size() >= 2 && rule.startsWith(u'/') && rule.lastIndexOf(u'/') > 0) {
        const qsizetype last = rule.lastIndexOf(u'/');
        pattern = rule.mid(1, last - 1);
        ignoreCase = rule.mid(last + 1).contains(u'i');
        // An empty slash-form expression matches every text.
        usable = true;
    }
    if (usable) {
        QRegularExpression re(pattern, ignoreCase ? QRegularExpression::CaseInsensitiveOption
                                                  : QRegularExpression::NoPatternOption);
        if (re.isValid())
            expression = re;
    }
    return *m_expressions.insert(rule, expression);
}

bool KeywordBlocker::matches(const QString &text) const
{
    if (!m_enabled || m_rules.isEmpty() || text.trimmed().isEmpty())
        return false;
    const QString lower = text.toLower();
    for (const QString &rule : m_rules) {
        // A pathological expression that exceeds the engine's match limit counts as no match.
        if (const auto &re = expressionFor(rule)) {
            if (re->match(text).hasMatch())
                return true;
        } else if (lower.contains(rule.toLower())) {
            return true;
        }
    }
    return false;
}
