/*
 * Holds the text of a proxy form, checks it while it is being edited and carries out the save.
 * Input arrives field by field, as a map, or as a proxy link typed into the server field, and a
 * single changed signal covers it all. On save the fields become one record, which takes one of
 * three paths: login, adding or editing. These differ in whether the client or the saved record
 * comes first. Success asks for the page to be closed; a failed save frees the form again and
 * shows a toast.
 */
#include "proxy_edit_view_model.h"

#include "components/client_context.h"
#include "components/screen_prompts.h"
#include "l10n/app_strings.h"
#include "tdlib/td_client.h"

#include <QHostAddress>
#include <QUrl>

#include <QLoggingCategory>
#include <QPointer>

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

using namespace std::chrono_literals;

namespace {
// Gives the bare number: "70000" yields 70000, and callers check the range of 1 to 65535
// themselves.
std::optional<qint64> portOf(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// A proxy link rather than an address: a scheme, or a link of the "tg:" kind.
bool looksLikeLink(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.contains(QLatin1StringView("://"))
        || trimmed.startsWith(QLatin1StringView("tg:"), Qt::CaseInsensitive);
}

// Knows ASCII alone, so an internationalised name must be converted before it gets here. The
// underscore is let through because names in real use carry it.
bool isHostLabel(QStringView label)
{
    if (label.isEmpty() || label.size() > 63 || label.startsWith(u'-') || label.endsWith(u'-'))
        return false;
    for (const QChar c : label) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
            || c == u'_';
        if (!ok)
            return false;
    }
    return true;
}
} // namespace

bool ProxyEditViewModel::isHostName(const QString &text)
{
    const QString host = text.trimmed();
    if (host.isEmpty())
        return false;
    QHostAddress address;
    // Brackets belong to IPv6, so a bracketed IPv4 address or name is refused.
    if (host.startsWith(u'[') && host.endsWith(u']'))
        return address.setAddress(host.mid(1, host.size() - 2)) && address.protocol() == QAbstractSocket::IPv6Protocol;
    if (address.setAddress(host))
        return true;
    // A name, internationalised names through their ASCII form; one trailing dot allowed.
    QString ace = QString::fromLatin1(QUrl::toAce(host));
    if (ace.endsWith(u'.'))
        ace.chop(1);
    if (ace.isEmpty() || ace.size() > 253)
        return false;
    // Two dots in a row leave an empty label, so "a..b" is refused.
    for (const QStringView label : QStringView(ace).split(u'.')) {
        if (!isHostLabel(label))
            return false;
    }
    return true;
}

QString ProxyEditViewModel::serverError() const
{
    // An empty field shows no error, though valid() still refuses to save it.
    if (m_server.trimmed().isEmpty())
        return {};
    // Comes before the host check, which would call a link merely an invalid server; here the user
    // learns whether the link can be used.
    if (looksLikeLink(m_server))
        return AppStrings::t(serverLinkUsable() ? QStringLiteral("proxyServerIsLink")
                                                : QStringLiteral("proxyLinkInvalid"));
    return isHostName(m_server) ? QString() : AppStrings::t(QStringLiteral("proxyServerInvalid"));
}

QString ProxyEditViewModel::portError() const
{
    if (m_port.isEmpty())
        return {};
    const std::optional<qint64> port = portOf(m_port);
    // Digits too many for 64 bits give no number and count as an error, just like "0" or "70000".
    return port && *port >= 1 && *port <= 65535 ? QString() : AppStrings::t(QStringLiteral("proxyPortInvalid"));
}

bool ProxyEditViewModel::serverLinkUsable() const
{
    // fromTelegramUrl() also takes text without a scheme, so the first test is what keeps a
    // plainly typed host from being treated as a link.
    return looksLikeLink(m_server) && ProxyConfig::fromTelegramUrl(m_server).has_value();
}

void ProxyEditViewModel::applyServerLink()
{
    const std::optional<ProxyConfig> link
        = looksLikeLink(m_server) ? ProxyConfig::fromTelegramUrl(m_server) : std::nullopt;
    if (!link)
        return;
    // Replaces all the fields, so a username typed earlier is cleared when the link has none.
    setConfig(*link);
}

namespace {
// "Failed to add proxy: <why>".
QString failureToast(const QString &key, const QString &reason)
{
    return AppStrings::t(QStringLiteral("proxyFailedBecause"),
                         {{QStringLiteral("value1"), AppStrings::t(key)}, {QStringLiteral("value2"), reason}});
}
} // namespace

ProxyEditViewModel::ProxyEditViewModel(QObject *parent) : QObject(parent) {}

TdClient &ProxyEditViewModel::client() const
{
    // Given by the creator, else the client of the engine that made it.
    TdClient *own = m_client;
    return TdClient::given(own ? own : ClientContext::of(this));
}

void ProxyEditViewModel::setPage(QQuickItem *page)
{
    if (page == m_pagePrompts.page())
        return;
    m_pagePrompts.setPage(page);
    emit pageChanged();
}

// Takes the six form fields; enabled and configured are dropped, and config() sets its own. The
// signal comes once, after the last field, so listeners never see a mix of two proxies.
void ProxyEditViewModel::setConfig(const ProxyConfig &config)
{
    m_type = config.type;
    m_server = config.server;
    // Port 0 stands for "not set" and becomes empty text, which portError() does not complain
    // about.
    m_port = config.port >= 1 ? QString::number(config.port) : QString();
    m_username = config.username;
    m_password = config.password;
    m_secret = config.secret;
    emit changed();
}

void ProxyEditViewModel::setConfigMap(const QVariantMap &map)
{
    // An empty map leaves the form alone, while a map with some keys missing resets those fields
    // to their defaults.
    if (map.isEmpty())
        return;
    ProxyConfig config;
    config.type = map.value(QStringLiteral("type"), QStringLiteral("socks5")).toString();
    config.server = map.value(QStringLiteral("server")).toString();
    config.port = map.value(QStringLiteral("port")).toInt();
    config.username = map.value(QStringLiteral("username")).toString();
    config.password = map.value(QStringLiteral("password")).toString();
    config.secret = map.value(QStringLiteral("secret")).toString();
    setConfig(config);
}

void ProxyEditViewModel::setLoginMode(bool value)
{
    if (value == m_loginMode)
        return;
    m_loginMode = value;
    emit changed();
}

void ProxyEditViewModel::setProxyId(int value)
{
    if (value == m_proxyId)
        return;
    m_proxyId = value;
    emit changed();
}

void ProxyEditViewModel::setEnable(bool value)
{
    if (value == m_enable)
        return;
    m_enable = value;
    emit changed();
}

void ProxyEditViewModel::setType(const QString &value)
{
    if (value == m_type)
        return;
    m_type = value;
    emit changed();
}

void ProxyEditViewModel::setText(QString &field, const QString &value)
{
    if (field == value)
        return;
    field = value;
    emit changed();
}

void ProxyEditViewModel::setServer(const QString &value) { setText(m_server, value); }

void ProxyEditViewModel::setPortText(const QString &value)
{
    QString digits;
    for (const QChar c : value) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    // Example: the port is "80" and the user types "80a". The digits are still "80", but the
    // signal is needed to make the field drop the letter.
    if (digits == m_port) {
        // The field may still show the dropped characters.
        if (digits != value)
            emit changed();
        return;
    }
    m_port = digits;
    emit changed();
}

void ProxyEditViewModel::setUsername(const QString &value) { setText(m_username, value); }
void ProxyEditViewModel::setPassword(const QString &value) { setText(m_password, value); }
void ProxyEditViewModel::setSecret(const QString &value) { setText(m_secret, value); }

bool ProxyEditViewModel::valid() const
{
    const std::optional<qint64> port = portOf(m_port);
    if (!isHostName(m_server) || !port || *port < 1 || *port > 65535)
        return false;
    // The secret is required for MTProto alone; a login may stay empty for the other types.
    return m_type != QLatin1StringView("mtproto") || !m_secret.trimmed().isEmpty();
}

ProxyConfig ProxyEditViewModel::config() const
{
    ProxyConfig config;
    config.configured = true;
    // enabled is left at its default of false; runSave() switches it on in its copy.
    config.type = m_type;
    config.server = m_server.trimmed();
    const qint64 port = portOf(m_port).value_or(0);
    config.port = port >= 1 && port <= 65535 ? static_cast<int>(port) : 0;
    config.username = m_username.trimmed();
    config.password = m_password.trimmed();
    config.secret = m_secret.trimmed();
    return config;
}

void ProxyEditViewModel::save()
{
    // runSave() sets m_saving before it first suspends, so a second click cannot start another
    // save.
    if (!valid() || m_saving)
        return;
    runSave();
}

QCoro::Task<> ProxyEditViewModel::runSave()
{
    // The page may be closed during any wait below. What the save needs is therefore copied into
    // locals first, and the object is touched again through this pointer, after a check.
    QPointer<ProxyEditViewModel> self(this);
    m_saving = true;
    emit changed();
    const ProxyConfig record = config().copy(true);
    const bool edit = isEdit();
    const int id = m_proxyId;
    const bool wasEnabled = m_enable;
    TdClient &td = client();
    const std::shared_ptr<Preferences> prefs = m_prefs;
    const std::shared_ptr<ProxySecretStore> secrets = m_secrets;

    if (!edit && m_loginMode) {
        // Applied through the saved record, even while TDLib is not ready.
        try {
            co_await record.save(prefs, secrets);
        } catch (const std::exception &e) {
            const QString reason = failureText(e);
            qCDebug(lcSettings).noquote() << QStringLiteral("🌐 [Vesk] save proxy failed: ") + reason;
            if (self) {
                // Cleared on failure so that the user can try again; on success it stays set, and
                // save() does nothing while the page closes.
                self->m_saving = false;
                emit self->changed();
                self->prompts().toast(failureToast(QStringLiteral("proxyAddFailed"), reason));
            }
            co_return;
        }
        // The saved record stands (the next client applies it); a failure to apply it now is
        // told.
        QString applyFailure;
        try {
            co_await td.applySavedProxyToActive();
        } catch (const std::exception &e) {
            applyFailure = failureText(e);
            qCDebug(lcSettings).noquote() << QStringLiteral("🌐 [Vesk] apply proxy failed: ") + applyFailure;
        }
        if (!self)
            co_return;
        if (!applyFailure.isEmpty())
            self->prompts().toast(failureToast(QStringLiteral("proxyAddFailed"), applyFailure));
        // The page closes even when applying failed, because the record is already saved.
        emit self->closeRequested(true);
        co_return;
    }

    QString failure;
    try {
        if (!edit) {
            // The client comes first here: if it refuses the proxy, the record saved earlier is
            // kept.
            co_await td.applyProxyConfig(record.tdSetting());
            co_await record.save(prefs, secrets);
        } else {
            QJsonObject request = record.editProxyRequest(wasEnabled, id);
            co_await td.queryToWithin(std::move(request), td.activeClientId(), 8s);
            // An entry that is switched off changes in TDLib alone; saving it would replace the
            // app's chosen proxy with one not in use.
            if (wasEnabled) {
                co_await record.save(prefs, secrets);
                co_await td.applySavedProxyToActive();
            }
        }
    } catch (const std::exception &e) {
        failure = failureText(e);
        // An empty text means success below, so an error without a message needs some words of its
        // own.
        if (failure.isEmpty())
            failure = QStringLiteral("unknown error");
    }
    if (!failure.isEmpty()) {
        qCDebug(lcSettings).noquote() << QStringLiteral("🌐 [Vesk] save proxy failed: ") + failure;
        if (self) {
            self->m_saving = false;
            emit self->changed();
            self->prompts().toast(
                failureToast(edit ? QStringLiteral("proxyEditFailed") : QStringLiteral("proxyAddFailed"), failure));
        }
        co_return;
    }
    if (self)
        emit self->closeRequested(true);
}
