#include "keyword_blocker.h"

#include "keyword_automaton.h"
#include "platform/app_errors.h"
#include "platform/preferences.h"

#include <QCoroNetworkReply>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSet>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <algorithm>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcKeywordBlocker, "vesk.settings.keywords")

const QStringList KeywordBlocker::kStarterRules{
    u"广告"_s, u"優惠"_s, u"优惠"_s, u"加微信"_s,          u"加V"_s,     u"免费领取"_s,   u"点击领取"_s,  u"限时优惠"_s,
    u"代刷"_s, u"赌场"_s, u"博彩"_s, u"crypto giveaway"_s, u"airdrop"_s, u"free money"_s, u"click here"_s};

namespace {

QPointer<QNetworkAccessManager> g_http;

QNetworkAccessManager &http()
{
    if (g_http)
        return *g_http;
    static QNetworkAccessManager *own = new QNetworkAccessManager;
    return *own;
}

// The pattern and case rule of an expression rule; nullopt for a plain keyword.
struct Pattern {
    QString text;
    bool ignoreCase = true;
};

std::optional<Pattern> patternOf(const QString &rule)
{
    if (rule.startsWith(u"re:"_s) || rule.startsWith(u"regex:"_s)) {
        const QString pattern = rule.mid(rule.indexOf(u':') + 1).trimmed();
        if (pattern.isEmpty())
            return std::nullopt;
        return Pattern{pattern, true};
    }
    if (rule.size() >= 2 && rule.startsWith(u'/') && rule.lastIndexOf(u'/') > 0) {
        const qsizetype last = rule.lastIndexOf(u'/');
        // An empty slash-form expression matches every text.
        return Pattern{rule.mid(1, last - 1), rule.mid(last + 1).contains(u'i')};
    }
    return std::nullopt;
}

pcre2_code *compile(const Pattern &p)
{
    // Text that is not valid UTF-16 (a lone surrogate) is matched around, not refused.
    const uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | (p.ignoreCase ? PCRE2_CASELESS : 0);
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p.text.utf16()), PCRE2_SIZE(p.text.size()), options, &error,
                         &errorOffset, nullptr);
}

// A text that every match of the pattern contains, lower-cased, to try before the pattern
// itself; empty when none can be told. Only plain runs outside groups, classes and
// alternatives count, and only characters whose lower case is their one case-insensitive
// partner, so that the lower-cased text holding it is needed for any match.
QString requiredLiteral(const QString &pattern)
{
    // Option settings, comments and quoting change what the text below means.
    if (pattern.contains(u"\\Q"_s) || pattern.startsWith(u"(*"_s))
        return {};
    for (qsizetype at = pattern.indexOf(u"(?"_s); at >= 0; at = pattern.indexOf(u"(?"_s, at + 2)) {
        const QChar kind = at + 2 < pattern.size() ? pattern.at(at + 2) : QChar();
        if (!QStringView(u":=!<>P'").contains(kind))
            return {};
    }
    QString best;
    QString run;
    const auto flush = [&] {
        if (run.size() > best.size())
            best = run;
        run.clear();
    };
    const auto safe = [](QChar c) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            return u != u's' && u != u'k';
        if (u >= u'A' && u <= u'Z')
            return u != u'S' && u != u'K';
        return u >= 0x20 && u < 0x7F;
    };
    int depth = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        const QChar next = i + 1 < pattern.size() ? pattern.at(i + 1) : QChar();
        // A quantifier that allows none makes the atom before it optional.
        const bool optionalNext = next == u'?' || next == u'*' || next == u'{';
        if (c == u'\\') {
            const QChar e = next;
            ++i;
            const bool literal = !e.isNull() && e.unicode() < 0x7F && !e.isLetterOrNumber() && e != u' ';
            const QChar after = i + 1 < pattern.size() ? pattern.at(i + 1) : QChar();
            if (depth == 0 && literal && after != u'?' && after != u'*' && after != u'{')
                run += e;
            else
                flush();
            continue;
        }
        if (c == u'[') {
            flush();
            // A class: skipped to its end ("]" right after "[" or "[^" belongs to it).
            qsizetype j = i + 1;
            if (j < pattern.size() && pattern.at(j) == u'^')
                ++j;
            if (j < pattern.size() && pattern.at(j) == u']')
                ++j;
            while (j < pattern.size() && pattern.at(j) != u']') {
                if (pattern.at(j) == u'\\')
                    ++j;
                ++j;
            }
            i = j;
            continue;
        }
        if (c == u'(') {
            flush();
            ++depth;
            continue;
        }
        if (c == u')') {
            flush();
            depth = std::max(0, depth - 1);
            continue;
        }
        if (c == u'|') {
            // An alternative at the top: no text is needed by every match.
            if (depth == 0)
                return {};
            flush();
            continue;
        }
        if (depth > 0 || QStringView(u".^$?*+{}").contains(c) || !safe(c) || optionalNext) {
            flush();
            continue;
        }
        run += c;
        // After "x+" the x is needed once, and nothing after it joins the run.
        if (next == u'+')
            flush();
    }
    flush();
    return best.size() >= 2 ? best.toLower() : QString();
}

// The text lower-cased as QString::toLower does, with a quick path for ASCII text.
QString lowered(const QString &text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar *to = out.data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return text.toLower();
        *to++ = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
    }
    return out;
}

} // namespace

// The rules as matching sees them: keywords and the expressions' literals in one automaton.
struct KeywordBlocker::Compiled {
    struct ExpressionRule {
        QString rule;
        std::shared_ptr<const Expression> code;
        // The automaton's id of its literal; -1 when it has none and always runs.
        int literal = -1;
    };
    KeywordAutomaton automaton;
    // What each automaton id stands for: -1 for a keyword, else the expression's index.
    std::vector<int> meaning;
    QList<ExpressionRule> expressions;
};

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
    m_compiled.reset();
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
    std::shared_ptr<const Expression> expression;
    if (const std::optional<Pattern> pattern = patternOf(rule)) {
        if (pcre2_code *code = compile(*pattern)) {
            pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
            auto compiled = std::make_shared<Expression>();
            compiled->code = code;
            expression = std::move(compiled);
        }
    }
    return m_expressions.insert(rule, expression)->get();
}

const KeywordBlocker::Compiled &KeywordBlocker::compiled() const
{
    if (m_compiled)
        return *m_compiled;
    auto made = std::make_shared<Compiled>();
    for (const QString &rule : m_rules) {
        const Expression *re = expressionFor(rule);
        if (!re) {
            made->automaton.add(rule.toLower());
            made->meaning.push_back(-1);
            continue;
        }
        Compiled::ExpressionRule expression{rule, m_expressions.value(rule), -1};
        const QString literal = requiredLiteral(patternOf(rule)->text);
        if (!literal.isEmpty()) {
            expression.literal = made->automaton.add(literal);
            made->meaning.push_back(int(made->expressions.size()));
        }
        made->expressions.append(expression);
    }
    made->automaton.build();
    m_compiled = std::move(made);
    return *m_compiled;
}

bool KeywordBlocker::matches(const QString &text) const
{
    if (!m_enabled || m_rules.isEmpty())
        return false;
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); }))
        return false;
    const Compiled &rules = compiled();
    // ASCII text is lower-cased as it is read; other text once, beforehand.
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    QString lowerText;
    const auto lower = [&]() -> const QString & {
        if (lowerText.isEmpty())
            lowerText = ascii ? lowered(text) : text.toLower();
        return lowerText;
    };
    // One pass finds any keyword (a match) and the literals that let expressions run.
    QVarLengthArray<bool, 256> candidate(rules.expressions.size());
    std::fill(candidate.begin(), candidate.end(), false);
    if (rules.automaton.scan(
            ascii ? QStringView(text) : QStringView(lower()),
            [&](int id) {
                const int meaning = rules.meaning[size_t(id)];
                if (meaning < 0)
                    return true;
                candidate[meaning] = true;
                return false;
            },
            ascii))
        return true;
    // Expressions see the start of a long text; "$" does not match where it was cut.
    qsizetype subjectLength = std::min(text.size(), kExpressionTextLimit);
    if (subjectLength < text.size() && text.at(subjectLength - 1).isHighSurrogate())
        --subjectLength;
    const uint32_t matchOptions = subjectLength < text.size() ? PCRE2_NOTEOL : 0;
    for (qsizetype i = 0; i < rules.expressions.size(); ++i) {
        const Compiled::ExpressionRule &expression = rules.expressions.at(i);
        if (expression.literal >= 0 && !candidate[i])
            continue;
        const QString &rule = expression.rule;
        if (!m_failed.isEmpty() && m_failed.contains(rule)) {
            if (lower().contains(rule.toLower()))
                return true;
            continue;
        }
        const Expression *re = expression.code.get();
        if (!m_engine)
            m_engine = std::make_unique<Engine>();
        const int found = pcre2_match(re->code, reinterpret_cast<PCRE2_SPTR>(text.utf16()), PCRE2_SIZE(subjectLength),
                                      0, matchOptions, m_engine->data, m_engine->context);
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
        if (lower().contains(rule.toLower()))
            return true;
    }
    // A failed expression with a literal that is absent may still be found as a keyword.
    for (const QString &rule : std::as_const(m_failed)) {
        if (m_rules.contains(rule) && lower().contains(rule.toLower()))
            return true;
    }
    return false;
}

bool KeywordBlocker::isBrokenExpression(const QString &rule)
{
    const std::optional<Pattern> pattern = patternOf(rule);
    if (!pattern)
        return false;
    pcre2_code *code = compile(*pattern);
    pcre2_code_free(code);
    return !code;
}

QStringList KeywordBlocker::parseList(const QString &body)
{
    QStringList rules;
    for (const QStringView line : QStringView(body).split(u'\n')) {
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#') || trimmed.startsWith(u"//"))
            continue;
        rules.append(trimmed.toString());
    }
    return rules;
}

void KeywordBlocker::save()
{
    if (m_prefs)
        m_prefs->setStringList(u"spamBlockKeywords"_s, m_rules);
    emit changed();
}

void KeywordBlocker::rulesChanged()
{
    m_compiled.reset();
    // Compiled expressions of rules that are gone are dropped; the rest stay.
    for (auto it = m_expressions.begin(); it != m_expressions.end();) {
        if (!m_rules.contains(it.key()))
            it = m_expressions.erase(it);
        else
            ++it;
    }
    save();
}

void KeywordBlocker::add(const QString &rule)
{
    const QString trimmed = rule.trimmed();
    if (trimmed.isEmpty())
        return;
    const QString lower = trimmed.toLower();
    for (const QString &existing : std::as_const(m_rules)) {
        if (existing.toLower() == lower)
            return;
    }
    m_rules.append(trimmed);
    rulesChanged();
}

void KeywordBlocker::remove(const QString &rule)
{
    const QString lower = rule.toLower();
    const qsizetype before = m_rules.size();
    m_rules.removeIf([&](const QString &r) { return r.toLower() == lower; });
    if (m_rules.size() != before)
        rulesChanged();
}

void KeywordBlocker::replaceAll(const QStringList &rules)
{
    m_rules = normalized(rules);
    rulesChanged();
}

void KeywordBlocker::ensureStarterKeywords()
{
    if (m_rules.isEmpty())
        replaceAll(kStarterRules);
}

void KeywordBlocker::setFilteringEnabled(bool value)
{
    if (value == m_enabled)
        return;
    m_enabled = value;
    if (m_prefs)
        m_prefs->setBool(u"spamBlockKeywordsEnabled"_s, value);
    emit changed();
}

void KeywordBlocker::setListUrl(const QString &url)
{
    m_listUrl = url.trimmed();
    if (m_prefs)
        m_prefs->setString(u"spamBlockKeywordListUrl"_s, m_listUrl);
    emit changed();
}

void KeywordBlocker::setNetworkAccess(QNetworkAccessManager *manager) { g_http = manager; }

QCoro::Task<KeywordListRefresh> KeywordBlocker::refreshFromUrl()
{
    const QUrl url(m_listUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (m_listUrl.isEmpty() || !url.isValid() || url.host().isEmpty() || (scheme != u"http"_s && scheme != u"https"_s))
        throw FormatError(u"Invalid keyword list URL"_s);
    QPointer<KeywordBlocker> self(this);
    QNetworkRequest request(url);
    request.setRawHeader("accept", "text/plain,*/*");
    QNetworkReply *reply = http().get(request);
    co_await reply;
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw StateError(reply->errorString());
    if (status.toInt() < 200 || status.toInt() > 299)
        throw StateError(u"HTTP "_s + QString::number(status.toInt()));
    const QByteArray bytes = reply->readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString body = decoder.decode(bytes);
    if (decoder.hasError())
        throw FormatError(u"The keyword list is not UTF-8 text"_s);
    if (!self)
        co_return {};
    KeywordListRefresh result;
    QStringList parsed;
    for (const QString &rule : parseList(body)) {
        // A downloaded pattern that does not compile is left out and reported; the rest merge.
        if (isBrokenExpression(rule))
            result.rejected.append(rule);
        else
            parsed.append(rule);
    }
    if (!result.rejected.isEmpty())
        qCWarning(lcKeywordBlocker) << "⚠️ [Vesk] keyword list: left out" << result.rejected.size()
                                    << "rules whose pattern does not compile";
    const qsizetype before = self->m_rules.size();
    self->m_rules = normalized(self->m_rules + parsed);
    result.added = int(self->m_rules.size() - before);
    self->rulesChanged();
    co_return result;
}
