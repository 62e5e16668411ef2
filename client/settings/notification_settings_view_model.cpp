/*
 * Holds the default notification settings of the private, group and channel scopes as JSON objects
 * and writes edits back to TDLib. load() and retry() start readScope() for each scope they cover;
 * its result lands in m_scopes or m_failed, from which the getters derive their values. The
 * setters go through change(), which updates m_scopes at once, and push() then sends the whole
 * scope and handles a failed write. An edit to a scope that has not been read is ignored, so a
 * read has to come first.
 */
#include "notification_settings_view_model.h"

#include "tdlib/td_error.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QVariantMap>

Q_LOGGING_CATEGORY(lcNotificationSettings, "vesk.settings.notifications")

namespace {

const QString kPrivate = QStringLiteral("notificationSettingsScopePrivateChats");

QJsonObject scopeObject(const QString &scope) { return {{QStringLiteral("@type"), scope}}; }

} // namespace

NotificationSettingsViewModel::NotificationSettingsViewModel(QObject *parent) : ProfilePageBase(parent) {}

// The order here is the row order, and scopes() matches its labels to it by index.
const QStringList &NotificationSettingsViewModel::scopeTypes()
{
    static const QStringList types{kPrivate, QStringLiteral("notificationSettingsScopeGroupChats"),
                                   QStringLiteral("notificationSettingsScopeChannelChats")};
    return types;
}

// Null counts as absent, and fields outside this list are dropped. Present values pass unchanged:
// a sound_id held as the string "5" is sent as "5", while a missing show_preview is sent as true.
QJsonObject NotificationSettingsViewModel::written(const QJsonObject &s)
{
    auto value = [&](const char *key, const QJsonValue &fallback) {
        const QJsonValue v = s.value(QLatin1String(key));
        return v.isUndefined() || v.isNull() ? fallback : v;
    };
    return {
        {QStringLiteral("@type"), QStringLiteral("scopeNotificationSettings")},
        {QStringLiteral("mute_for"), value("mute_for", 0)},
        {QStringLiteral("sound_id"), value("sound_id", 0)},
        {QStringLiteral("show_preview"), value("show_preview", true)},
        {QStringLiteral("use_default_mute_stories"), value("use_default_mute_stories", true)},
        {QStringLiteral("mute_stories"), value("mute_stories", false)},
        {QStringLiteral("story_sound_id"), value("story_sound_id", 0)},
        {QStringLiteral("show_story_poster"), value("show_story_poster", true)},
        {QStringLiteral("disable_pinned_message_notifications"), value("disable_pinned_message_notifications", false)},
        {QStringLiteral("disable_mention_notifications"), value("disable_mention_notifications", false)}};
}

QVariantList NotificationSettingsViewModel::scopes() const
{
    static const char *const labels[]
        = {"notificationPrivateMessages", "notificationGroupMessages", "topicChatChannelMessages"};
    QVariantList out;
    for (int i = 0; i < scopeTypes().size(); ++i) {
        const QString &scope = scopeTypes()[i];
        const auto it = m_scopes.constFind(scope);
        // A scope with no stored object is off, not on. With one, a mute_for of 0 gives on and
        // 3600 gives off.
        const bool enabled = it != m_scopes.cend() && it->value(QStringLiteral("mute_for")).toInt(0) == 0;
        out << QVariantMap{{QStringLiteral("scope"), scope},
                           {QStringLiteral("labelKey"), QString::fromLatin1(labels[i])},
                           {QStringLiteral("enabled"), enabled},
                           {QStringLiteral("failed"), m_failed.contains(scope)}};
    }
    return out;
}

bool NotificationSettingsViewModel::privateLoaded() const { return m_scopes.contains(kPrivate); }

// Gives true even before the private scope is read, so privateLoaded() tells whether the value
// means anything.
bool NotificationSettingsViewModel::preview() const
{
    return m_scopes.value(kPrivate).value(QStringLiteral("show_preview")).toBool(true);
}

bool NotificationSettingsViewModel::sound() const
{
    // TDLib's JSON carries 64-bit integers as strings, while setSound() stores a plain number, so
    // both forms are handled: "0", an empty string, 0 and a missing id mean off; "7" and -1 mean
    // on.
    const QJsonValue v = m_scopes.value(kPrivate).value(QStringLiteral("sound_id"));
    return v.isString() ? v.toString() != QLatin1String("0") && !v.toString().isEmpty() : v.toDouble(0) != 0;
}

void NotificationSettingsViewModel::load()
{
    for (const QString &scope : scopeTypes())
        readScope(scope);
}

void NotificationSettingsViewModel::retry()
{
    // The copy fixes which scopes are retried, even if a read ends and alters m_failed during the
    // loop.
    const QSet<QString> failed = m_failed;
    for (const QString &scope : scopeTypes()) {
        if (failed.contains(scope))
            readScope(scope);
    }
}

QCoro::Task<> NotificationSettingsViewModel::readScope(QString scope)
{
    // The callers do not await this task, so the object may be gone when the answer comes; self is
    // null then.
    QPointer<NotificationSettingsViewModel> self(this);
    // One read per scope at a time; a second call leaves before it touches the counter.
    if (m_reading.contains(scope))
        co_return;
    m_reading.insert(scope);
    ++m_pending;
    emit changed();
    std::optional<QJsonObject> read;
    try {
        const QJsonObject request{{QStringLiteral("@type"), QStringLiteral("getScopeNotificationSettings")},
                                  {QStringLiteral("scope"), scopeObject(scope)}};
        read = co_await ask(request);
    } catch (const std::exception &e) {
        qCWarning(lcNotificationSettings) << "reading" << scope << "failed:" << failureText(e);
    }
    if (!self)
        co_return;
    self->m_reading.remove(scope);
    // With three reads waiting, m_pending goes 3, 2, 1, 0 and the last answer ends the loading
    // state. m_settled is not reset, so a retry does not bring that state back.
    if (--self->m_pending == 0)
        self->m_settled = true;
    if (read) {
        self->m_scopes.insert(scope, *read);
        self->m_failed.remove(scope);
    } else {
        // An object from an earlier read stays in m_scopes beside the failure mark.
        self->m_failed.insert(scope);
    }
    emit self->changed();
}

void NotificationSettingsViewModel::change(const QString &scope, const QString &field, const QJsonValue &value)
{
    const auto it = m_scopes.find(scope);
    if (it == m_scopes.end())
        return;
    // Copied before the edit, because push() needs the whole former object to undo it.
    const QJsonObject previous = *it;
    if (previous.value(field) == value)
        return;
    it->insert(field, value);
    emit changed();
    push(scope, previous);
}

void NotificationSettingsViewModel::setEnabled(const QString &scope, bool on)
{
    // Off is stored as a mute of 365 days, 31536000 seconds.
    change(scope, QStringLiteral("mute_for"), on ? 0 : kMutedFor);
}

void NotificationSettingsViewModel::setPreview(bool on) { change(kPrivate, QStringLiteral("show_preview"), on); }

void NotificationSettingsViewModel::setSound(bool on)
{
    // Any nonzero id counts as on, so without this check switching on a sound that is already on
    // would replace a stored id such as "7" with -1.
    if (on == sound())
        return;
    change(kPrivate, QStringLiteral("sound_id"), on ? -1 : 0);
}

QCoro::Task<> NotificationSettingsViewModel::push(QString scope, QJsonObject previous)
{
    QPointer<NotificationSettingsViewModel> self(this);
    // Taken before the wait: it is the object that gets sent, and afterwards the measure of
    // whether the scope was edited again.
    const QJsonObject sent = m_scopes.value(scope);
    bool done = false;
    try {
        const QJsonObject request{{QStringLiteral("@type"), QStringLiteral("setScopeNotificationSettings")},
                                  {QStringLiteral("scope"), scopeObject(scope)},
                                  {QStringLiteral("notification_settings"), written(sent)}};
        co_await ask(request);
        done = true;
    } catch (const std::exception &e) {
        qCWarning(lcNotificationSettings) << "writing" << scope << "failed:" << failureText(e);
    }
    if (!self || done)
        co_return;
    // Only when nothing changed the scope since; a later write carries its own outcome.
    if (self->m_scopes.value(scope) == sent)
        self->m_scopes.insert(scope, previous);
    self->prompts().toast(QStringLiteral("editProfileSaveFailed"));
    emit self->changed();
}
