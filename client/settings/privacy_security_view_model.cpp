/*
 * Reads and changes privacy settings through TDLib for two view models, one for the hub and one
 * for the page of a single setting. The hub starts independent reads that each store a label key
 * and signal only when it differs. The rule page has to load a setting before a level can be
 * selected; it keeps the rule list it read, because a write sends the exceptions back along with
 * the new level. Both go through queryWithin() for the time limit and check after each wait that
 * they still exist.
 */
#include "privacy_security_view_model.h"

#include "privacy_rule_options.h"

#include "components/client_context.h"
#include "tdlib/td_client.h"

#include <QDesktopServices>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

Q_LOGGING_CATEGORY(lcPrivacy, "vesk.settings.privacy")

namespace {

const QString kFailed = QStringLiteral("privacyLoadFailed");

QJsonObject rulesRequest(const QString &setting)
{
    return {{QStringLiteral("@type"), QStringLiteral("getUserPrivacySettingRules")},
            {QStringLiteral("setting"), QJsonObject{{QStringLiteral("@type"), setting}}}};
}

// Takes the request by value, so the coroutine holds its own copy during the wait. The query goes
// to the client id that is active when it starts, and an exception passes on to the caller's
// catch.
QCoro::Task<QJsonObject> queryWithin(TdClient &td, QJsonObject request, std::chrono::milliseconds limit)
{
    co_return co_await td.queryToWithin(std::move(request), td.activeClientId(), limit);
}

} // namespace

// The hub's settings in row order; the titles in ruleRows() are matched to them by index.
const QStringList &PrivacySecurityViewModel::settings()
{
    static const QStringList list{QStringLiteral("userPrivacySettingShowStatus"),
                                  QStringLiteral("userPrivacySettingShowProfilePhoto"),
                                  QStringLiteral("userPrivacySettingAllowCalls")};
    return list;
}

PrivacySecurityViewModel::PrivacySecurityViewModel(QObject *parent) : QObject(parent)
{
#ifdef VESK_ACCOUNT_DELETE_URL
    // A build without this macro leaves the address empty, and confirmDelete() then answers with a
    // toast unless setDeleteAccountUrl() supplied one.
    m_deleteUrl = QStringLiteral(VESK_ACCOUNT_DELETE_URL);
#endif
}

// A client given with setClient() goes before the one from the context. The coroutines call this
// inside their try blocks, so an exception from here is handled like a failed query.
TdClient &PrivacySecurityViewModel::client() const
{
    TdClient *own = m_client;
    return TdClient::given(own ? own : ClientContext::of(this));
}

void PrivacySecurityViewModel::setPage(QQuickItem *page)
{
    if (page == m_pagePrompts.page())
        return;
    m_pagePrompts.setPage(page);
    emit pageChanged();
}

QVariantList PrivacySecurityViewModel::ruleRows() const
{
    static const char *const titles[] = {"privacyLastSeen", "privacyProfilePhoto", "composerVoiceCall"};
    QVariantList out;
    for (int i = 0; i < settings().size(); ++i) {
        // A setting that has no label yet gives an empty value.
        out << QVariantMap{{QStringLiteral("setting"), settings()[i]},
                           {QStringLiteral("titleKey"), QString::fromLatin1(titles[i])},
                           {QStringLiteral("value"), m_labels.value(settings()[i])}};
    }
    return out;
}

void PrivacySecurityViewModel::load()
{
    // Each call returns at its first wait, so the reads overlap, and the password read does not
    // wait for the rules to arrive.
    for (const QString &setting : settings())
        loadRule(setting);
    loadPassword();
}

void PrivacySecurityViewModel::reloadRule(const QString &setting)
{
    // Other settings are ignored, which keeps m_labels to the rows of the hub.
    if (settings().contains(setting))
        loadRule(setting);
}

QCoro::Task<> PrivacySecurityViewModel::loadRule(QString setting)
{
    QPointer<PrivacySecurityViewModel> self(this);
    QString label;
    try {
        TdClient &td = client();
        const QJsonObject request = rulesRequest(setting);
        const std::chrono::milliseconds limit = m_limit;
        const QJsonObject answer = co_await queryWithin(td, request, limit);
        label = PrivacyRules::labelKey(
            PrivacyRules::visibilityFromRules(answer.value(QStringLiteral("rules")).toArray()));
    } catch (const std::exception &e) {
        qCWarning(lcPrivacy) << "reading" << setting << "failed:" << e.what();
        // The failure is stored like a level, so it also replaces a level shown from an earlier
        // read.
        label = kFailed;
    }
    // An unchanged label sends no signal, so a reload with the same result leaves the rows alone.
    if (!self || self->m_labels.value(setting) == label)
        co_return;
    self->m_labels.insert(setting, label);
    emit self->rulesChanged();
}

QCoro::Task<> PrivacySecurityViewModel::loadPassword()
{
    QPointer<PrivacySecurityViewModel> self(this);
    QString label;
    try {
        TdClient &td = client();
        const QJsonObject request{{QStringLiteral("@type"), QStringLiteral("getPasswordState")}};
        const std::chrono::milliseconds limit = m_limit;
        const QJsonObject answer = co_await queryWithin(td, request, limit);
        label = answer.value(QStringLiteral("has_password")).toBool() ? QStringLiteral("privacyEnabled")
                                                                      : QStringLiteral("privacyDisabled");
    } catch (const std::exception &e) {
        // The label stays empty here, so a failed read turns a formerly known state back to
        // unknown.
        qCWarning(lcPrivacy) << "reading the password state failed:" << e.what();
    }
    if (!self || self->m_passwordLabel == label)
        co_return;
    self->m_passwordLabel = label;
    emit self->passwordChanged();
}

void PrivacySecurityViewModel::deleteAccount() { confirmDelete(); }

QCoro::Task<> PrivacySecurityViewModel::confirmDelete()
{
    QPointer<PrivacySecurityViewModel> self(this);
    ConfirmDialogOptions options;
    options.message = QStringLiteral("privacyDeleteTelegramAccountMessage");
    options.confirmText = QStringLiteral("privacyDeleteTelegramAccountOpen");
    options.destructive = true;
    const QString title = QStringLiteral("privacyDeleteTelegramAccount");
    const bool confirmed = co_await prompts().confirm(title, options);
    if (!self || !confirmed)
        co_return;
    const QUrl url(self->m_deleteUrl);
    // Only an https address goes to the browser; an empty one or one with http ends in the toast.
    if (self->m_deleteUrl.isEmpty() || url.scheme() != QLatin1String("https")) {
        self->prompts().toast(QStringLiteral("composerFeatureUnavailable"));
        co_return;
    }
    emit self->urlOpened(self->m_deleteUrl);
    // If no browser could be started, the toast shows the address itself.
    if (!QDesktopServices::openUrl(url))
        self->prompts().toast(self->m_deleteUrl);
}

PrivacyRuleViewModel::PrivacyRuleViewModel(QObject *parent) : QObject(parent) {}

TdClient &PrivacyRuleViewModel::client() const
{
    TdClient *own = m_client;
    return TdClient::given(own ? own : ClientContext::of(this));
}

void PrivacyRuleViewModel::setPage(QQuickItem *page)
{
    if (page == m_pagePrompts.page())
        return;
    m_pagePrompts.setPage(page);
    emit pageChanged();
}

// Only the type changes here. The rules and the level still belong to the former setting, so
// load() has to follow before select().
void PrivacyRuleViewModel::setSettingType(const QString &type)
{
    if (type == m_setting)
        return;
    m_setting = type;
    emit changed();
}

// withLevel() drops the level rules and appends one, so the rest are exceptions: two exceptions
// and a level give 3 - 1 = 2, and an empty list gives 1 - 1 = 0. The level passed does not matter.
int PrivacyRuleViewModel::exceptionCount() const { return int(PrivacyRules::withLevel(m_rules, {}).size()) - 1; }

void PrivacyRuleViewModel::load() { doLoad(); }

QCoro::Task<> PrivacyRuleViewModel::doLoad()
{
    QPointer<PrivacyRuleViewModel> self(this);
    m_loading = true;
    m_loadFailed = false;
    emit changed();
    const QString setting = m_setting;
    // Stays without a value when the read fails, which keeps a failure apart from an empty list,
    // shown as everyone.
    std::optional<QJsonArray> rules;
    try {
        TdClient &td = client();
        const QJsonObject request = rulesRequest(setting);
        const std::chrono::milliseconds limit = m_limit;
        const QJsonObject answer = co_await queryWithin(td, request, limit);
        rules = answer.value(QStringLiteral("rules")).toArray();
    } catch (const std::exception &e) {
        qCWarning(lcPrivacy) << "reading" << setting << "failed:" << e.what();
    }
    if (!self)
        co_return;
    self->m_loading = false;
    self->m_loadFailed = !rules;
    // After a failure no old rules remain, so the exception count falls to 0 together with the
    // level going to -1.
    self->m_rules = rules.value_or(QJsonArray());
    self->m_selected = rules ? int(PrivacyRules::visibilityFromRules(*rules)) : -1;
    emit self->changed();
}

void PrivacyRuleViewModel::select(int index)
{
    // The range matches the enum that write() casts to. Until a read has succeeded there are no
    // rules to keep, and a second choice during a write is refused, so the previous level is the
    // one last loaded or saved.
    if (index < 0 || index > 2 || m_loading || m_loadFailed || m_writing || index == m_selected)
        return;
    const int previous = m_selected;
    // The new level shows at once; write() gets the former one to put back on failure.
    m_selected = index;
    m_writing = true;
    emit changed();
    write(index, previous);
}

QCoro::Task<> PrivacyRuleViewModel::write(int index, int previous)
{
    QPointer<PrivacyRuleViewModel> self(this);
    // Built before the wait and stored in m_rules only on success, so after a refused write the
    // next attempt starts from the former list. The whole list is sent because TDLib replaces the
    // old rules with it.
    const QJsonArray rules = PrivacyRules::withLevel(m_rules, PrivacyVisibilityOption(index));
    const QJsonObject request{{QStringLiteral("@type"), QStringLiteral("setUserPrivacySettingRules")},
                              {QStringLiteral("setting"), QJsonObject{{QStringLiteral("@type"), m_setting}}},
                              {QStringLiteral("rules"),
                               QJsonObject{{QStringLiteral("@type"), QStringLiteral("userPrivacySettingRules")},
                                           {QStringLiteral("rules"), rules}}}};
    const QString setting = m_setting;
    bool done = false;
    try {
        TdClient &td = client();
        const std::chrono::milliseconds limit = m_limit;
        co_await queryWithin(td, request, limit);
        done = true;
    } catch (const std::exception &e) {
        qCWarning(lcPrivacy) << "setting" << setting << "failed:" << e.what();
    }
    if (!self)
        co_return;
    // Cleared on success and failure alike; otherwise select() would refuse further choices.
    self->m_writing = false;
    if (done) {
        self->m_rules = rules;
    } else {
        self->m_selected = previous;
        self->prompts().toast(QStringLiteral("editProfileSaveFailed"));
    }
    emit self->changed();
}
