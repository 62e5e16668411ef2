#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <memory>
#include <optional>

class Preferences;
class QNetworkAccessManager;

// The outcome of a downloaded rule list's merge.
struct KeywordListRefresh {
    // Rules added to the list.
    int added = 0;
    // Downloaded expression rules left out because their pattern does not compile.
    QStringList rejected;
};

// The user's keyword filter of message texts and previews: rules from the preferences
// "spamBlockKeywords" (list), switched by "spamBlockKeywordsEnabled" (default on).
class KeywordBlocker : public QObject {
    Q_OBJECT
public:
    static KeywordBlocker &shared();

    explicit KeywordBlocker(QObject *parent = nullptr);
    ~KeywordBlocker() override;

    // Reads the rules, the list address and the switch; does not notify.
    void initialize(std::shared_ptr<Preferences> prefs);

    // Whether any rule matches the text as shown. A rule "re:..." or "regex:..." is a
    // case-insensitive regular expression, "/.../flags" one that ignores case with the
    // flag i; any other rule, or one whose expression is empty or invalid, is a
    // case-insensitive keyword.
    //
    // The work is bounded: an expression sees at most kExpressionTextLimit code units of the
    // text and gets kExpressionStepLimit steps of the engine per text. An expression that runs
    // out of them has failed: it is reported (ruleFailed, failedRules) and acts as a keyword
    // from then on, like an expression that does not compile.
    bool matches(const QString &text) const;

    QStringList keywords() const { return m_rules; }
    QString listUrl() const { return m_listUrl; }
    bool filteringEnabled() const { return m_enabled; }
    // The rules whose expression ran out of its budget, in rule order.
    QStringList failedRules() const;

    // Trimmed, without empty rules and without repeats that differ only in case.
    static QStringList normalized(const QStringList &rules);
    // An expression rule (either form, pattern not empty) whose pattern does not compile.
    static bool isBrokenExpression(const QString &rule);
    // The rules of a downloaded list: one a line, without blank lines and "#" or "//" comments.
    static QStringList parseList(const QString &body);

    // Each change saves the rules (when a store is bound) and notifies.
    void add(const QString &rule);
    void remove(const QString &rule);
    void replaceAll(const QStringList &rules);
    // The starter rules, when there are no rules.
    void ensureStarterKeywords();
    void setFilteringEnabled(bool value);
    void setListUrl(const QString &url);
    // Downloads the list at listUrl (http or https) and appends the rules it adds. Fails with
    // "Invalid keyword list URL", "HTTP <status>", or the network or decoding error; the
    // rules are then unchanged.
    QCoro::Task<KeywordListRefresh> refreshFromUrl();
    // Where downloads go; the app's own manager unless set (not owned).
    static void setNetworkAccess(QNetworkAccessManager *manager);

    static const QStringList kStarterRules;

    static constexpr qsizetype kExpressionTextLimit = 8192;
    static constexpr quint32 kExpressionStepLimit = 200000;

signals:
    void changed();
    // Queued: an expression rule ran out of its budget and is now taken as a keyword.
    void ruleFailed(const QString &rule);

private:
    struct Expression;
    void save();
    void rulesChanged();
    const Expression *expressionFor(const QString &rule) const;

    std::shared_ptr<Preferences> m_prefs;
    QStringList m_rules;
    QString m_listUrl;
    bool m_enabled = true;
    // Each rule's compiled expression (null for a keyword), made once.
    mutable QHash<QString, std::shared_ptr<const Expression>> m_expressions;
    mutable QSet<QString> m_failed;
    // Every keyword, and a literal that each expression needs, found in one pass; made
    // again after the rules change.
    struct Compiled;
    const Compiled &compiled() const;
    mutable std::shared_ptr<const Compiled> m_compiled;
    struct Engine;
    mutable std::unique_ptr<Engine> m_engine;
};
