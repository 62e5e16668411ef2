#include "keyword_blocker.h"

#include "platform/preferences.h"

#include <QLoggingCategory>
#include <QSet>
#include <algorithm>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcKeywordBlocker, "vesk.settings.keywords")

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
    m_failed.clear();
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

// One compiled rule expression.
struct KeywordBlocker::Expression {
    pcre2_code *code = nullptr;
    ~Expression() { pcre2_code_free(code); }
};

// Match data and limits, shared by every expression (matching runs on one thread).
struct KeywordBlocker::Engine {
    pcre2_match_data *data = pcre2_match_data_create(1, nullptr);
    pcre2_match_context *context = pcre2_match_context_create(nullptr);
    pcre2_jit_stack *stack = pcre2_jit_stack_create(32 * 1024, 512 * 1024, nullptr);

    Engine()
    {
        pcre2_set_match_limit(context, kExpressionStepLimit);
        pcre2_set_depth_limit(context, kExpressionStepLimit);
        pcre2_set_heap_limit(context, 4096); // KiB
        if (stack)
            pcre2_jit_stack_assign(context, nullptr, stack);
    }
    ~Engine()
    {
        pcre2_jit_stack_free(stack);
        pcre2_match_context_free(context);
        pcre2_match_data_free(data);
    }
};

KeywordBlocker::~KeywordBlocker() = default;

QStringList KeywordBlocker::failedRules() const
{
    QStringList out;
    for (const QString &rule : m_rules) {
        if (m_failed.contains(rule))
            out.append(rule);
    }
    return out;
}

const KeywordBlocker::Expression *KeywordBlocker::expressionFor(const QString &rule) const
{
    if (m_failed.contains(rule))
        return nullptr;
    auto it = m_expressions.constFind(rule);
    if (it != m_expressions.constEnd())
        return it->get();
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
    std::shared_ptr<const Expression> expression;
    if (usable) {
        // Text that is not valid UTF-16 (a lone surrogate) is matched around, not refused.
        const uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | (ignoreCase ? PCRE2_CASELESS : 0);
        int error = 0;
        PCRE2_SIZE errorOffset = 0;
        pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()), PCRE2_SIZE(pattern.size()),
                                         options, &error, &errorOffset, nullptr);
        if (code) {
            pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
            auto compiled = std::make_shared<Expression>();
            compiled->code = code;
            expression = std::move(compiled);
        }
    }
    return m_expressions.insert(rule, expression)->get();
}

bool KeywordBlocker::matches(const QString &text) const
{
    if (!m_enabled || m_rules.isEmpty() || text.trimmed().isEmpty())
        return false;
    const QString lower = text.toLower();
    // Expressions see the start of a long text; "$" does not match where it was cut.
    qsizetype subjectLength = std::min(text.size(), kExpressionTextLimit);
    if (subjectLength < text.size() && text.at(subjectLength - 1).isHighSurrogate())
        --subjectLength;
    const uint32_t matchOptions = subjectLength < text.size() ? PCRE2_NOTEOL : 0;
    for (const QString &rule : m_rules) {
        if (const Expression *re = expressionFor(rule)) {
            if (!m_engine)
                m_engine = std::make_unique<Engine>();
            const int found
                = pcre2_match(re->code, reinterpret_cast<PCRE2_SPTR>(text.utf16()), PCRE2_SIZE(subjectLength), 0,
                              matchOptions, m_engine->data, m_engine->context);
            if (found >= 0)
                return true;
            if (found == PCRE2_ERROR_NOMATCH)
                continue;
            // Out of steps, depth or memory: the rule has failed and is a keyword from now on.
            m_failed.insert(rule);
            qCWarning(lcKeywordBlocker).noquote()
                << "⚠️ [Vesk] keyword rule" << rule << "ran out of its matching budget (error" << found
                << "); it now acts as a plain keyword";
            auto *self = const_cast<KeywordBlocker *>(this);
            QMetaObject::invokeMethod(
                self, [self, rule] { emit self->ruleFailed(rule); }, Qt::QueuedConnection);
        }
        if (lower.contains(rule.toLower()))
            return true;
    }
    return false;
}
