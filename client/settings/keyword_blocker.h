#pragma once

#include <QHash>
#include <QObject>
#include <QRegularExpression>
#include <QStringList>
#include <memory>
#include <optional>

class Preferences;

// The user's keyword filter of message texts and previews: rules from the preferences
// "spamBlockKeywords" (list), switched by "spamBlockKeywordsEnabled" (default on).
class KeywordBlocker : public QObject {
    Q_OBJECT
public:
    static KeywordBlocker &shared();

    explicit KeywordBlocker(QObject *parent = nullptr);

    // Reads the rules, the list address and the switch; does not notify.
    void initialize(std::shared_ptr<Preferences> prefs);

    // Whether any rule matches the text as shown. A rule "re:..." or "regex:..." is a
    // case-insensitive regular expression, "/.../flags" one that ignores case with the
    // flag i; any other rule, or one whose expression is empty or invalid, is a
    // case-insensitive keyword.
    bool matches(const QString &text) const;

    QStringList keywords() const { return m_rules; }
    QString listUrl() const { return m_listUrl; }
    bool filteringEnabled() const { return m_enabled; }

    // Trimmed, without empty rules and without repeats that differ only in case.
    static QStringList normalized(const QStringList &rules);

signals:
    void changed();

private:
    const std::optional<QRegularExpression> &expressionFor(const QString &rule) const;

    std::shared_ptr<Preferences> m_prefs;
    QStringList m_rules;
    QString m_listUrl;
    bool m_enabled = true;
    mutable QHash<QString, std::optional<QRegularExpression>> m_expressions;
};
