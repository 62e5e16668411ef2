/*
 * Reads the account's active sessions through TDLib, keeps the current one apart from the others
 * and turns each into a row map for QML. Loading replaces both; a termination first asks the user,
 * then sends the request, and on success drops the entries locally instead of reading the list
 * again. These operations are coroutines, so each holds a QPointer to the object and tests it
 * after a wait before touching members. The busy flag lets one termination request run at a time.
 */
#include "sessions_view_model.h"

#include "l10n/app_strings.h"
#include "tdlib/td_error.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcSessions, "vesk.settings.sessions")

namespace {

// The id may arrive as text or as a number; both become decimal text so that ids compare as
// strings. 42 and "42" give the same result, and any other type gives an empty string.
QString idOf(const QJsonObject &session)
{
    const QJsonValue id = session.value(QStringLiteral("id"));
    if (id.isString())
        return id.toString();
    if (id.isDouble())
        return QString::number(qint64(id.toDouble()));
    return QString();
}

bool isCurrent(const QJsonObject &session)
{
    const QJsonValue v = session.value(QStringLiteral("is_current"));
    return v.isBool() ? v.toBool() : v.toDouble() != 0;
}

QString titleOf(const QJsonObject &session)
{
    const QString name = session.value(QStringLiteral("application_name")).toString();
    return name.isEmpty() ? AppStrings::t(QStringLiteral("privacyDeviceApp")) : name;
}

} // namespace

SessionsViewModel::SessionsViewModel(QObject *parent) : ProfilePageBase(parent) {}

QVariantMap SessionsViewModel::row(const QJsonObject &session)
{
    QStringList parts;
    // Empty parts are skipped so that no separator is left dangling: "Laptop", "" and "Berlin"
    // give "Laptop · Berlin".
    for (const char *key : {"device_model", "platform", "location"}) {
        const QString part = session.value(QLatin1String(key)).toString();
        if (!part.isEmpty())
            parts << part;
    }
    return {{QStringLiteral("id"), idOf(session)},
            {QStringLiteral("title"), titleOf(session)},
            {QStringLiteral("subtitle"), parts.join(QStringLiteral(" · "))}};
}

QVariantMap SessionsViewModel::current() const { return m_current ? row(*m_current) : QVariantMap(); }

QVariantList SessionsViewModel::others() const
{
    QVariantList out;
    for (const QJsonObject &s : m_others)
        out << row(s);
    return out;
}

void SessionsViewModel::load() { doLoad(); }

QCoro::Task<> SessionsViewModel::doLoad()
{
    QPointer<SessionsViewModel> self(this);
    m_loading = true;
    emit changed();
    // Stays unset when the request throws, which keeps a failure apart from an answer with no
    // sessions.
    std::optional<QJsonArray> sessions;
    QString failure;
    try {
        const QJsonObject request{{QStringLiteral("@type"), QStringLiteral("getActiveSessions")}};
        const QJsonObject answer = co_await ask(request);
        sessions = answer.value(QStringLiteral("sessions")).toArray();
    } catch (const std::exception &e) {
        failure = failureText(e);
        qCWarning(lcSessions) << "reading the sessions failed:" << failure;
    }
    if (!self)
        co_return;
    if (sessions) {
        self->m_current.reset();
        self->m_others.clear();
        for (const QJsonValue &v : *sessions) {
            const QJsonObject s = v.toObject();
            if (isCurrent(s))
                self->m_current = s;
            else
                self->m_others << s;
        }
        self->m_loaded = true;
    } else {
        self->prompts().toast(failure);
    }
    // m_loaded stays true after the first success, so a later failed reload shows a toast and
    // keeps the old rows without setting loadFailed.
    self->m_loadFailed = !self->m_loaded;
    self->m_loading = false;
    emit self->changed();
}

void SessionsViewModel::terminate(const QString &id)
{
    if (id.isEmpty() || m_busy)
        return;
    // Searches only the other sessions, so the current session's id or an unknown one does
    // nothing.
    for (const QJsonObject &s : m_others) {
        if (idOf(s) == id) {
            doTerminate(s);
            return;
        }
    }
}

// Takes the session by value, because m_others may be reloaded while the dialog is open.
QCoro::Task<> SessionsViewModel::doTerminate(QJsonObject session)
{
    QPointer<SessionsViewModel> self(this);
    const QString id = idOf(session);
    ConfirmDialogOptions options;
    options.message = AppStrings::t(QStringLiteral("privacyTerminateSessionMessage"),
                                    {{QStringLiteral("value1"), titleOf(session)}});
    options.confirmText = QStringLiteral("privacyTerminateSession");
    options.destructive = true;
    const QString title = QStringLiteral("privacyTerminateSessionQuestion");
    const bool confirmed = co_await prompts().confirm(title, options);
    // m_busy is tested again because it is set only after the answer: another termination may have
    // started while this dialog was open.
    if (!self || !confirmed || self->m_busy)
        co_return;
    self->m_busy = true;
    emit self->changed();
    QString failure;
    try {
        const QJsonObject request{{QStringLiteral("@type"), QStringLiteral("terminateSession")},
                                  {QStringLiteral("session_id"), id}};
        co_await self->ask(request);
    } catch (const std::exception &e) {
        failure = failureText(e);
        qCWarning(lcSessions) << "terminating a session failed:" << failure;
    }
    if (!self)
        co_return;
    self->m_busy = false;
    // Matches by id, not by position, since a reload during the wait may have replaced the list.
    if (failure.isEmpty())
        self->m_others.removeIf([&](const QJsonObject &s) { return idOf(s) == id; });
    else
        self->prompts().toast(failure);
    emit self->changed();
}

void SessionsViewModel::terminateAll()
{
    if (!m_busy && !m_others.isEmpty())
        doTerminateAll();
}

QCoro::Task<> SessionsViewModel::doTerminateAll()
{
    QPointer<SessionsViewModel> self(this);
    ConfirmDialogOptions options;
    options.confirmText = QStringLiteral("privacyTerminateAllOtherSessions");
    options.destructive = true;
    const QString title = QStringLiteral("privacyTerminateAllOtherSessions");
    const bool confirmed = co_await prompts().confirm(title, options);
    if (!self || !confirmed || self->m_busy)
        co_return;
    self->m_busy = true;
    emit self->changed();
    QString failure;
    try {
        const QJsonObject request{{QStringLiteral("@type"), QStringLiteral("terminateAllOtherSessions")}};
        co_await self->ask(request);
    } catch (const std::exception &e) {
        failure = failureText(e);
        qCWarning(lcSessions) << "terminating the other sessions failed:" << failure;
    }
    if (!self)
        co_return;
    self->m_busy = false;
    // No ids are compared here: the request covers all other sessions, so the whole list goes.
    if (failure.isEmpty())
        self->m_others.clear();
    else
        self->prompts().toast(failure);
    emit self->changed();
}
