/*
 * Saves TDLib sessions of signed-in accounts through a platform channel and lists, restores and
 * deletes them. A backup asks TDLib who the active account is, exports its session string, wraps
 * both in a JSON record and hands the bytes to the channel under the user id; listing decodes
 * those bytes again. Operations that reach the channel first ask isSupported(), which turns a host
 * without the channel into a plain "no". The client, the preferences and the set of slots with an
 * automatic backup running are shared by the coroutines.
 */
#include "account_backup_service.h"

#include "platform/time_limit.h"

#include "platform/app_errors.h"
#include "platform/method_channel.h"
#include "platform/platform_exception.h"
#include "platform/preferences.h"
#include "platform/prefs_migration.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>
#include <cstdio>

namespace {

constexpr std::chrono::seconds kProbeLimit(2);

// encode() writes this format name; decode() also accepts the legacy one below, so records that
// carry it stay readable.
const QString kFormat = QStringLiteral("vesk.tdlib.session_string.v1");
const QString kLegacyFormat = QStringLiteral("quisto.tdlib.session_string.v1");
const QString kEnabledKey = QStringLiteral("vesk.accountBackup.enabled");

MethodChannel channel() { return MethodChannel(QStringLiteral("vesk/account_backup")); }
QString method(const char *name) { return QString::fromLatin1(name); }
QVariantMap saveArguments(const QString &id, const QByteArray &data) { return {{"id", id}, {"data", data}}; }
QVariantMap idArgument(const QString &id) { return {{"id", id}}; }
QJsonObject getMe() { return QJsonObject{{"@type", "getMe"}}; }

// One JSON value as compact text.
QByteArray jsonText(const QJsonValue &value)
{
    // QJsonDocument holds only an array or an object at its top level, so the value is wrapped in
    // an array and the two brackets are cut off: ["a"] becomes "a" with its quotes and escapes.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Gives a JSON value as plain text, for fields that may hold a string or a number. Whole numbers
// take the integer path because QString::number(double) keeps six significant digits: 1234567890
// would come out as 1.23457e+09. Null ends up as the text "null", which decode() checks for.
QString textForm(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (const auto whole = TdJson::exactInteger(d))
            return QString::number(*whole);
        return QString::number(d);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString::fromUtf8(jsonText(value));
}

void writeSkipped(const QString &failure)
{
    const QByteArray line = QStringLiteral("☁️ [Vesk] account backup skipped: %1\n").arg(failure).toUtf8();
    std::fputs(line.constData(), stderr);
}

[[noreturn]] void throwUnsupported(bool backup)
{
    throw UnsupportedOperationError(backup
                                        ? QStringLiteral("Account session backup is not available on this platform")
                                        : QStringLiteral("Account session export is not available on this platform"));
}

[[noreturn]] void throwNoUserId() { throw StateError(QStringLiteral("TDLib getMe did not return a user id")); }
[[noreturn]] void throwEmptySession() { throw StateError(QStringLiteral("TDLib session string is empty")); }

// The id is the user id in decimal, so each backup of the same account carries the same id.
AccountSessionBackup makeRecord(const QJsonObject &user, qint64 userId, const QString &session)
{
    AccountSessionBackup backup;
    backup.id = QString::number(userId);
    backup.name = TDParse::userName(user);
    backup.phone = TDParse::formatPhone(TdJson::str(user, QLatin1StringView("phone_number")));
    backup.userId = userId;
    backup.createdAt = QDateTime::currentDateTimeUtc();
    backup.sessionString = session;
    return backup;
}

// Falls back to the id text for a record without a user id. The whole text must be a decimal
// number: "42" gives 42, "42a" gives nothing.
std::optional<qint64> idOfBackup(const AccountSessionBackup &backup)
{
    if (backup.userId)
        return backup.userId;
    bool ok = false;
    const qint64 id = backup.id.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace

QString AccountSessionBackup::timestampText(const QDateTime &time) { return time.toUTC().toString(Qt::ISODateWithMs); }

// The object is put together by hand to keep the fields in the order listed, since QJsonObject
// sorts its keys. Keys and values both go through jsonText(), which does the quoting and escaping.
QByteArray AccountSessionBackup::encode(int slot) const
{
    // Without a user id the number is read from the id; text that is no number gives 0.
    const qint64 user = userId.value_or(id.toLongLong());
    const QList<QPair<const char *, QJsonValue>> fields{
        {"format", kFormat},
        {"id", id},
        {"accountId", id},
        {"slot", slot},
        {"userId", user},
        {"name", name},
        {"phone", phone ? QJsonValue(*phone) : QJsonValue(QJsonValue::Null)},
        {"createdAt", timestampText(createdAt)},
        {"sessionString", sessionString},
    };
    QByteArray out = "{";
    for (const auto &[key, value] : fields) {
        if (out.size() > 1)
            out += ',';
        out += jsonText(QString::fromLatin1(key));
        out += ':';
        out += jsonText(value);
    }
    out += '}';
    return out;
}

// Gives nothing for bytes that are not a JSON object, an unknown format, a blank session string or
// a missing id. The other fields have fallbacks, so a record without them can still be restored.
std::optional<AccountSessionBackup> AccountSessionBackup::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    const QJsonValue format = o.value(QLatin1StringView("format"));
    if (format != kFormat && format != kLegacyFormat)
        return std::nullopt;
    const QJsonValue session = o.value(QLatin1StringView("sessionString"));
    if (!session.isString() || session.toString().trimmed().isEmpty())
        return std::nullopt;
    AccountSessionBackup backup;
    backup.sessionString = session.toString();
    const QJsonValue created = o.value(QLatin1StringView("createdAt"));
    QDateTime parsed;
    if (created.isString())
        parsed = QDateTime::fromString(created.toString(), Qt::ISODateWithMs);
    // A missing or unreadable time becomes the epoch, so such a record sorts behind those with a
    // later time and loses to them as a duplicate.
    backup.createdAt = parsed.isValid() ? parsed.toUTC() : QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    const QJsonValue accountId = o.value(QLatin1StringView("accountId"));
    const bool hasAccountId = !accountId.isUndefined() && !accountId.isNull();
    // accountId wins over id when both are present; a null accountId counts as absent.
    backup.id = hasAccountId ? textForm(accountId) : textForm(o.value(QLatin1StringView("id")));
    if (o.value(QLatin1StringView("id")).isUndefined() && !hasAccountId)
        backup.id.clear();
    if (backup.id.isEmpty() || backup.id == QLatin1StringView("null"))
        return std::nullopt;
    const QJsonValue userId = o.value(QLatin1StringView("userId"));
    backup.userId = TdJson::toInteger(userId);
    const QJsonValue name = o.value(QLatin1StringView("name"));
    backup.name = name.isUndefined() || name.isNull() ? backup.id : textForm(name);
    const QJsonValue phone = o.value(QLatin1StringView("phone"));
    if (!phone.isUndefined() && !phone.isNull())
        backup.phone = textForm(phone);
    return backup;
}

AccountBackupService &AccountBackupService::shared()
{
    // Allocated once and never deleted, so no destructor runs for it at exit.
    static AccountBackupService *instance = new AccountBackupService;
    return *instance;
}

void AccountBackupService::setClient(TdClient *client) { m_client = client; }

AccountBackupService::AccountBackupService(TdClient *client, std::shared_ptr<Preferences> prefs)
    : m_client(client),
      m_prefs(std::move(prefs))
{}

TdClient &AccountBackupService::client() const { return TdClient::given(m_client); }

Preferences &AccountBackupService::prefs() const { return m_prefs ? *m_prefs : *Preferences::shared(); }

QCoro::Task<bool> AccountBackupService::isSupported()
{
    QVariant answer;
    try {
        answer = co_await channel().invokeMethod(method("isSupported"));
    } catch (const MethodNotImplemented &) {
        // A host without the channel keeps no backups.
        co_return false;
    }
    co_return answer.isValid() && answer.toBool();
}

QCoro::Task<bool> AccountBackupService::isEnabled()
{
    // Backups are on until the user turns them off: a preference that was never stored counts as
    // true.
    co_return PrefsMigration::getBool(prefs(), kEnabledKey).value_or(true);
}

QCoro::Task<> AccountBackupService::setEnabled(bool enabled)
{
    // Stored before the deletion is awaited, so an automatic backup that begins meanwhile already
    // finds the feature off, and a failed deletion does not turn it back on.
    prefs().setBool(kEnabledKey, enabled);
    if (!enabled)
        co_await deleteAll();
}

QCoro::Task<AccountBackupService::Exported> AccountBackupService::exportActiveAccountSession()
{
    // The slot is read once, before the first await, so the user id and the session string are
    // requested for the same slot even if the active account changes in between.
    const int slot = client().activeSlot();
    const std::optional<int> clientId = client().clientId(slot);
    QJsonObject user;
    if (clientId)
        user = co_await client().queryTo(getMe(), *clientId);
    else
        user = co_await client().query(getMe());
    const std::optional<qint64> userId = TdJson::integer(user, QLatin1StringView("id"));
    if (!userId)
        throwNoUserId();
    QString session;
    // A set exporter replaces the client's export. Its string is only checked for being blank,
    // while the client's is also validated against the user id.
    if (m_exporter) {
        session = co_await m_exporter(slot, *userId);
        if (session.trimmed().isEmpty())
            throwEmptySession();
    } else {
        session = co_await client().exportSessionStringForSlot(slot, *userId);
        if (session.trimmed().isEmpty())
            throwEmptySession();
        TdClient::validateSessionString(session, *userId);
    }
    co_return Exported{slot, makeRecord(user, *userId, session)};
}

QCoro::Task<AccountSessionBackup> AccountBackupService::backupActiveAccount()
{
    // Asked before the export, so that no session string is produced on a host that cannot store
    // it.
    if (!co_await isSupported())
        throwUnsupported(true);
    const Exported exported = co_await exportActiveAccountSession();
    co_await channel().invokeMethod(method("saveSession"),
                                    saveArguments(exported.backup.id, exported.backup.encode(exported.slot)));
    co_return exported.backup;
}

QCoro::Task<AccountSessionBackup> AccountBackupService::exportActiveSession()
{
    if (!co_await isSupported())
        throwUnsupported(false);
    const Exported exported = co_await exportActiveAccountSession();
    co_return exported.backup;
}

QCoro::Task<> AccountBackupService::backupActiveAccountIfEnabled()
{
    if (!co_await isEnabled() || !co_await isSupported())
        co_return;
    const int slot = client().activeSlot();
    // One automatic backup per slot at a time: a second call returns at once without waiting for
    // the first. runAutomaticBackup() turns a std::exception into a line on stderr, so control
    // comes back here and the slot is freed for the next backup.
    if (m_inFlightSlots.contains(slot))
        co_return;
    m_inFlightSlots.insert(slot);
    co_await runAutomaticBackup(slot);
    m_inFlightSlots.remove(slot);
}

QCoro::Task<> AccountBackupService::runAutomaticBackup(int)
{
    try {
        co_await backupActiveAccount();
    } catch (const std::exception &error) {
        writeSkipped(failureText(error));
    }
}

QCoro::Task<QList<AccountSessionBackup>> AccountBackupService::listBackups()
{
    if (!co_await isSupported())
        co_return {};
    const QVariant answer = co_await channel().invokeMethod(method("getAllSessions"));
    QList<AccountSessionBackup> kept;
    // Items that are not bytes or do not decode are passed over, so one damaged record does not
    // hide the others.
    for (const QVariant &item : answer.toList()) {
        if (item.typeId() != QMetaType::QByteArray)
            continue;
        const std::optional<AccountSessionBackup> backup = AccountSessionBackup::decode(item.toByteArray());
        if (!backup)
            continue;
        // Keeps one record per id, the newest. Of two with the same id from 10:00 and 11:00 the
        // later one stays, whichever comes first; at equal times the first one read stays.
        auto same
            = std::find_if(kept.begin(), kept.end(), [&](const AccountSessionBackup &b) { return b.id == backup->id; });
        if (same == kept.end())
            kept << *backup;
        else if (backup->createdAt > same->createdAt)
            *same = *backup;
    }
    std::stable_sort(kept.begin(), kept.end(), [](const AccountSessionBackup &a, const AccountSessionBackup &b) {
        return a.createdAt > b.createdAt;
    });
    co_return kept;
}

// Leaves out the backups of accounts that are signed in now, found by asking each configured
// slot's client for its user.
QCoro::Task<QList<AccountSessionBackup>> AccountBackupService::listRestorableBackups()
{
    const QList<AccountSessionBackup> backups = co_await listBackups();
    if (backups.isEmpty())
        co_return backups;
    QSet<qint64> signedIn;
    for (int slot : client().configuredSlots()) {
        const std::optional<int> clientId = client().clientId(slot);
        if (!clientId)
            continue;
        // The probes run one after another, each with its own limit, so three silent slots can add
        // about six seconds. A slot that fails or times out is ignored, and the backup of its
        // account then stays in the list.
        try {
            const QJsonObject user = co_await awaitWithin(client().queryTo(getMe(), *clientId), kProbeLimit,
                                                          getMe().value(QLatin1StringView("@type")).toString());
            if (const auto id = TdJson::integer(user, QLatin1StringView("id")))
                signedIn.insert(*id);
        } catch (const std::exception &) {}
    }
    if (signedIn.isEmpty())
        co_return backups;
    QList<AccountSessionBackup> restorable;
    for (const AccountSessionBackup &backup : backups) {
        // A backup whose user cannot be determined is kept, since nothing shows that its account
        // is signed in.
        const std::optional<qint64> id = idOfBackup(backup);
        if (!id || !signedIn.contains(*id))
            restorable << backup;
    }
    co_return restorable;
}

// Only the session string matters here; the record's name, id and times play no part in the
// restore.
QCoro::Task<int> AccountBackupService::restore(AccountSessionBackup backup)
{
    co_return co_await restoreSessionString(backup.sessionString);
}

QCoro::Task<int> AccountBackupService::restoreSessionString(QString sessionString)
{
    // A set restorer takes over completely: it gets the string as given, before the validation
    // below.
    if (m_restorer)
        co_return co_await m_restorer(std::move(sessionString));
    // A malformed string fails here, before anything changes.
    TdClient::validateSessionString(sessionString);
    co_return co_await client().restoreSessionSlot(std::move(sessionString));
}

QCoro::Task<> AccountBackupService::deleteBackup(AccountSessionBackup backup) { co_await deleteAccountId(backup.id); }

// Does nothing on an unsupported host, where backupActiveAccount() throws instead. The id has to
// be the one the record was saved under.
QCoro::Task<> AccountBackupService::deleteAccountId(QString id)
{
    if (!co_await isSupported())
        co_return;
    // Named: GCC 12 mis-builds a temporary argument of this await once it really suspends.
    const QVariantMap arguments = idArgument(id);
    co_await channel().invokeMethod(method("deleteSession"), arguments);
}

// Also run by setEnabled(false), so turning backups off removes those already stored; on an
// unsupported host it simply returns.
QCoro::Task<> AccountBackupService::deleteAll()
{
    if (!co_await isSupported())
        co_return;
    co_await channel().invokeMethod(method("deleteAllSessions"));
}
