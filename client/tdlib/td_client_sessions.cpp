// Session strings: decoding and checks, export, restore into a new slot and fresh
// sessions minted by QR login between two own clients. Session strings and login
// links are never logged.
#include "td_client.h"

#include "auth/api_credentials_config.h"
#include "json_helpers.h"
#include "platform/app_errors.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "td_bindings.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_DECLARE_LOGGING_CATEGORY(lcTdClient)

using namespace std::chrono_literals;

namespace {

constexpr int kSessionBytes = 271;
constexpr int kKeyOffset = 6;
constexpr int kKeyBytes = 256;
constexpr int kUserIdOffset = 262;
constexpr qint64 kPollDeadlineMs = 20000;
constexpr std::chrono::milliseconds kPollPause = 250ms;

const QString kWaitParameters = QStringLiteral("authorizationStateWaitTdlibParameters");
const QString kWaitPhone = QStringLiteral("authorizationStateWaitPhoneNumber");
const QString kWaitCode = QStringLiteral("authorizationStateWaitCode");
const QString kWaitPassword = QStringLiteral("authorizationStateWaitPassword");
const QString kWaitRegistration = QStringLiteral("authorizationStateWaitRegistration");
const QString kWaitOtherDevice = QStringLiteral("authorizationStateWaitOtherDeviceConfirmation");
const QString kReady = QStringLiteral("authorizationStateReady");

// Requests are built outside coroutine frames.
QJsonObject request(const QString &type) { return QJsonObject{{QStringLiteral("@type"), type}}; }

QJsonObject authorizationStateRequest() { return request(QStringLiteral("getAuthorizationState")); }
QJsonObject getMeRequest() { return request(QStringLiteral("getMe")); }

QJsonObject confirmQrRequest(const QString &link)
{
    return QJsonObject{{QStringLiteral("@type"), QStringLiteral("confirmQrCodeAuthentication")},
                       {QStringLiteral("link"), link}};
}

QJsonObject requestQrRequest()
{
    return QJsonObject{{QStringLiteral("@type"), QStringLiteral("requestQrCodeAuthentication")},
                       {QStringLiteral("other_user_ids"), QJsonArray()}};
}

QString typeOf(const QJsonObject &object) { return object.value(QLatin1StringView("@type")).toString(); }

bool isInteractive(const QString &type) { return type == kWaitCode || type == kWaitPassword || type == kWaitRegistration; }

std::optional<qint64> userIdOf(const QJsonObject &user) { return TdJson::integer(user, QLatin1StringView("id")); }

quint64 readBigEndian(const QByteArray &bytes, int offset, int length)
{
    quint64 value = 0;
    for (int i = 0; i < length; ++i)
        value = (value << 8) | static_cast<uchar>(bytes[offset + i]);
    return value;
}

// Both base64 alphabets, trailing "=" optional; nothing else.
std::optional<QByteArray> decodeBase64Url(const QString &text)
{
    QByteArray data;
    data.reserve(text.size() + 2);
    qsizetype padding = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'=') {
            ++padding;
            continue;
        }
        if (padding > 0)
            return std::nullopt;
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'+' || u == u'/')
            data.append(static_cast<char>(u));
        else if (u == u'-')
            data.append('+');
        else if (u == u'_')
            data.append('/');
        else
            return std::nullopt;
    }
    if (padding > 2 || data.size() % 4 == 1)
        return std::nullopt;
    while (data.size() % 4 != 0)
        data.append('=');
    auto result = QByteArray::fromBase64Encoding(data, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return std::move(result.decoded);
}

bool isRequestAborted(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TdError &e) {
        return e.code() == 500 && e.message().toLower().contains(QLatin1StringView("request aborted"));
    } catch (...) {
        return false;
    }
}

QString slotText(int slot) { return QString::number(slot); }

} // namespace

TdSessionStringInfo TdClient::decodeSessionString(const QString &sessionString)
{
    const QString trimmed = sessionString.trimmed();
    if (trimmed.isEmpty())
        throw FormatError(QStringLiteral("TDLib session string is empty"));
    std::optional<QByteArray> decoded = decodeBase64Url(trimmed);
    if (!decoded)
        throw FormatError(QStringLiteral("TDLib session string is not valid base64url"));
    QByteArray bytes = std::move(*decoded);
    if (bytes.size() != kSessionBytes) {
        const qsizetype size = bytes.size();
        bytes.fill('\0');
        throw FormatError(QStringLiteral("TDLib session string decoded size is %1, expected %2").arg(size).arg(kSessionBytes));
    }
    TdSessionStringInfo info;
    info.byteLength = kSessionBytes;
    info.dcId = static_cast<uchar>(bytes[0]);
    info.apiId = static_cast<qint64>(readBigEndian(bytes, 1, 4));
    info.userId = static_cast<qint64>(readBigEndian(bytes, kUserIdOffset, 8));
    bool emptyKey = true;
    for (int i = kKeyOffset; i < kKeyOffset + kKeyBytes; ++i)
        emptyKey = emptyKey && bytes[i] == '\0';
    bytes.fill('\0');
    if (info.dcId == 0)
        throw FormatError(QStringLiteral("TDLib session string has invalid DC id"));
    if (info.apiId == 0)
        throw FormatError(QStringLiteral("TDLib session string has invalid API id"));
    if (info.userId == 0)
        throw FormatError(QStringLiteral("TDLib session string has invalid user id"));
    if (emptyKey)
        throw FormatError(QStringLiteral("TDLib session string has an empty auth key"));
    return info;
}

void TdClient::validateSessionString(const QString &sessionString, std::optional<qint64> expectedUserId)
{
    const TdSessionStringInfo info = decodeSessionString(sessionString);
    if (expectedUserId && *expectedUserId != info.userId) {
        throw StateError(QStringLiteral("TDLib session string user mismatch: expected %1, got %2")
                             .arg(*expectedUserId)
                             .arg(info.userId));
    }
}

TdBindings &TdClient::bindings()
{
    if (!m_bindings)
        m_bindings = TdBindings::open();
    return *m_bindings;
}

QCoro::Task<QString> TdClient::exportSessionStringForSlot(int slot, qint64 userId)
{
    const QString file = co_await sessionFileForSlot(slot);
    if (!QFileInfo(file).isFile())
        throw StateError(QStringLiteral("No TDLib session file found for account slot ") + slotText(slot));
    TdBindings &b = bindings();
    if (!b.hasSessionExport() || !b.hasSessionImport() || b.lastErrorSymbol().isEmpty())
        throw UnsupportedOperationError(QStringLiteral("TDLib session string backup is unavailable"));
    const int apiId = m_prefs ? ApiCredentials::effective(*m_prefs).apiId : ApiCredentials::buildDefault().apiId;
    const QString text = b.exportSessionString(file, apiId, userId);
    if (text.trimmed().isEmpty())
        throw StateError(QStringLiteral("TDLib session string backup is empty"));
    const TdSessionStringInfo info = decodeSessionString(text);
    if (info.apiId != apiId) {
        throw StateError(
            QStringLiteral("TDLib session string API id mismatch: expected %1, got %2").arg(apiId).arg(info.apiId));
    }
    if (info.userId != userId) {
        throw StateError(
            QStringLiteral("TDLib session string user mismatch: expected %1, got %2").arg(userId).arg(info.userId));
    }
    qCDebug(lcTdClient).noquote() << QStringLiteral("🔑 [Vesk] session string backup size: %1 chars, %2 bytes, dc %3, user %4")
                                         .arg(text.size())
                                         .arg(info.byteLength)
                                         .arg(info.dcId)
                                         .arg(userId);
    co_return text;
}

QCoro::Task<int> TdClient::restoreSessionSlot(QString sessionString)
{
    const QString trimmed = sessionString.trimmed();
    if (trimmed.isEmpty())
        throw ArgumentError(QStringLiteral("sessionString"), QStringLiteral("is empty"));
    const qint64 userId = decodeSessionString(trimmed).userId;
    const std::optional<int> signedIn = co_await readySlotForUserId(userId);
    if (signedIn) {
        setActive(*signedIn);
        co_return *signedIn;
    }
    const int slot = co_await restoreImportedSessionSlot(trimmed, userId);
    co_return slot;
}

QCoro::Task<std::optional<int>> TdClient::readySlotForUserId(qint64 userId)
{
    const QMap<int, int> clients = m_clientIdBySlot;
    for (auto it = clients.cbegin(); it != clients.cend(); ++it) {
        try {
            const QJsonObject state = co_await queryToWithin(authorizationStateRequest(), it.value(), 2s);
            if (typeOf(state) != kReady)
                continue;
            const QJsonObject me = co_await queryToWithin(getMeRequest(), it.value(), 3s);
            if (userIdOf(me) == userId)
                co_return it.key();
        } catch (const std::exception &) {
            // A slot that cannot answer is not the one.
        }
    }
    co_return std::nullopt;
}

void TdClient::ensureAppSupportPath()
{
    if (m_appSupportPath.isEmpty())
        m_appSupportPath = !m_options.appSupportPath.isEmpty()
            ? m_options.appSupportPath
            : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (m_appSupportPath.isEmpty())
        throw StateError(QStringLiteral("No data directory for account slots"));
}

void TdClient::recreateDirectory(const QString &path)
{
    deleteDirectoryIfPresent(path);
    if (!QDir().mkpath(path))
        throw StateError(QStringLiteral("Cannot create ") + path);
}

int TdClient::startSessionClient(int slot)
{
    if (!m_slots.contains(slot))
        m_slots.append(slot);
    const int id = createClient(slot);
    sendRaw(id, QJsonObject{{QStringLiteral("@type"), QStringLiteral("getOption")}, {QStringLiteral("name"), QStringLiteral("version")}});
    return id;
}

QCoro::Task<> TdClient::forgetFailedSessionSlot(int slot, QString directory)
{
    closeAndForgetSlot(slot);
    // Twice, so that files TDLib was still closing go too.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            co_await Clock::shared().sleep(300ms);
        try {
            deleteDirectoryIfPresent(directory);
        } catch (const std::exception &e) {
            qCWarning(lcTdClient).noquote() << "🔑 [Vesk] cleaning up account slot" << slot << "failed:" << e.what();
        }
    }
}

QCoro::Task<int> TdClient::restoreImportedSessionSlot(QString sessionString, qint64 userId)
{
    ensureAppSupportPath();
    const int slot = nextSlot();
    const QString directory = databaseDirectory(slot);
    recreateDirectory(directory);
    bindings().importSessionString(sessionString, directory + QStringLiteral("/td.binlog"));
    sessionString.fill(u'\0');
    const int client = startSessionClient(slot);
    std::exception_ptr failure;
    try {
        co_await waitForRestoredSessionReady(slot, client, userId);
        setActive(slot);
        persist();
        qCDebug(lcTdClient).noquote() << "🔑 [Vesk] restored account session into slot" << slot << "user" << userId;
        co_return slot;
    } catch (...) {
        failure = std::current_exception();
    }
    co_await forgetFailedSessionSlot(slot, directory);
    if (isRequestAborted(failure))
        throw TdSessionRestoreException(QStringLiteral("Saved account session is invalid or has been revoked"));
    std::rethrow_exception(failure);
}

QCoro::Task<> TdClient::waitForRestoredSessionReady(int slot, int clientId, qint64 userId)
{
    const qint64 deadline = Clock::shared().nowMs() + kPollDeadlineMs;
    while (Clock::shared().nowMs() < deadline) {
        const QJsonObject state = co_await queryToWithin(authorizationStateRequest(), clientId, 3s);
        const QString type = typeOf(state);
        if (type == kWaitParameters) {
            sendParameters(clientId);
        } else if (type == kReady) {
            co_await verifyRestoredSessionStable(slot, clientId, userId);
            co_return;
        } else if (type == kWaitPhone) {
            throw StateError(QStringLiteral("Restored account session is not authorized for slot ") + slotText(slot));
        } else if (isInteractive(type) || type == kWaitOtherDevice) {
            throw TdSessionRestoreException(QStringLiteral("Saved account session requires reauthorization"));
        }
        co_await Clock::shared().sleep(kPollPause);
    }
    throw TimeoutError(QStringLiteral("Timed out restoring account session for slot ") + slotText(slot));
}

QCoro::Task<> TdClient::verifyRestoredSessionStable(int slot, int clientId, qint64 userId)
{
    const QJsonObject me = co_await queryToWithin(getMeRequest(), clientId, 5s);
    const std::optional<qint64> id = userIdOf(me);
    if (id != userId) {
        throw TdSessionRestoreException(QStringLiteral("Restored account user mismatch for slot %1: expected %2, got %3")
                                            .arg(slot)
                                            .arg(userId)
                                            .arg(id ? QString::number(*id) : QStringLiteral("null")));
    }
    for (int i = 0; i < 10; ++i) {
        co_await Clock::shared().sleep(kPollPause);
        const QJsonObject state = co_await queryToWithin(authorizationStateRequest(), clientId, 2s);
        const QString type = typeOf(state);
        if (type != kReady) {
            throw TdSessionRestoreException(
                QStringLiteral("Restored account session closed during verification for slot %1: %2").arg(slot).arg(type));
        }
    }
}

QCoro::Task<TdFreshSessionResult> TdClient::createFreshSessionFromSlot(int sourceSlot)
{
    const std::optional<int> source = clientId(sourceSlot);
    if (!source)
        throw ArgumentError(QStringLiteral("sourceSlot"), QStringLiteral("is not configured"));
    const QJsonObject me = co_await queryToWithin(getMeRequest(), *source, 5s);
    const std::optional<qint64> userId = userIdOf(me);
    if (!userId)
        throw StateError(QStringLiteral("Source session did not return a user id"));
    const TdFreshSessionResult result = co_await createFreshSessionWithQrLogin(*userId, *source);
    co_return result;
}

QCoro::Task<TdFreshSessionResult> TdClient::createFreshSessionWithQrLogin(qint64 userId, int sourceClientId)
{
    ensureAppSupportPath();
    const int slot = nextSlot();
    const QString directory = databaseDirectory(slot);
    recreateDirectory(directory);
    const int client = startSessionClient(slot);
    std::exception_ptr failure;
    try {
        co_await waitForQrLoginReady(client);
        co_await queryToWithin(requestQrRequest(), client, 10s);
        const QString link = co_await waitForQrLoginLink(client);
        co_await queryToWithin(confirmQrRequest(link), sourceClientId, 20s);
        const bool ready = co_await waitForFreshSessionReadyOrInteractive(slot, client, userId);
        setActive(slot);
        persist();
        qCDebug(lcTdClient).noquote() << "🔑 [Vesk] fresh account session in slot" << slot << "user" << userId
                                      << (ready ? "ready" : "waiting for an interactive step");
        co_return TdFreshSessionResult{slot, !ready};
    } catch (...) {
        failure = std::current_exception();
    }
    co_await forgetFailedSessionSlot(slot, directory);
    if (isRequestAborted(failure))
        throw TdSessionRestoreException(QStringLiteral("Saved account session is invalid or has been revoked"));
    std::rethrow_exception(failure);
}

QCoro::Task<> TdClient::waitForQrLoginReady(int clientId)
{
    const qint64 deadline = Clock::shared().nowMs() + kPollDeadlineMs;
    for (;;) {
        if (Clock::shared().nowMs() >= deadline)
            throw TimeoutError(QStringLiteral("Timed out preparing QR login client"));
        const QJsonObject state = co_await queryToWithin(authorizationStateRequest(), clientId, 3s);
        const QString type = typeOf(state);
        if (type == kWaitParameters) {
            sendParameters(clientId);
        } else if (type == kWaitPhone || type == kWaitOtherDevice) {
            co_return;
        } else if (type == kReady) {
            throw StateError(QStringLiteral("New account slot is already authorized"));
        } else if (isInteractive(type)) {
            throw StateError(QStringLiteral("New account slot is already in an interactive login state: ") + type);
        }
        co_await Clock::shared().sleep(kPollPause);
    }
}

QCoro::Task<QString> TdClient::waitForQrLoginLink(int clientId)
{
    const qint64 deadline = Clock::shared().nowMs() + kPollDeadlineMs;
    while (Clock::shared().nowMs() < deadline) {
        const QJsonObject state = co_await queryToWithin(authorizationStateRequest(), clientId, 3s);
        const QString type = typeOf(state);
        if (type == kWaitParameters) {
            sendParameters(clientId);
        } else if (type == kWaitOtherDevice) {
            const QJsonValue link = state.value(QLatin1StringView("link"));
            if (link.isString() && !link.toString().isEmpty())
                co_return link.toString();
        } else if (type == kReady) {
            throw StateError(QStringLiteral("QR login target became ready before token relay"));
        }
        co_await Clock::shared().sleep(kPollPause);
    }
    throw TimeoutError(QStringLiteral("Timed out waiting for QR login token"));
}

QCoro::Task<bool> TdClient::waitForFreshSessionReadyOrInteractive(int slot, int clientId, qint64 userId)
{
    const qint64 deadline = Clock::shared().nowMs() + kPollDeadlineMs;
    while (Clock::shared().nowMs() < deadline) {
        const QJsonObject state = co_await queryToWithin(authorizationStateRequest(), clientId, 3s);
        const QString type = typeOf(state);
        if (type == kWaitParameters) {
            sendParameters(clientId);
        } else if (type == kReady) {
            co_await verifyRestoredSessionStable(slot, clientId, userId);
            co_return true;
        } else if (isInteractive(type)) {
            co_return false;
        } else if (type == kWaitPhone) {
            throw StateError(QStringLiteral("Fresh account session is not authorized for slot ") + slotText(slot));
        }
        co_await Clock::shared().sleep(kPollPause);
    }
    throw TimeoutError(QStringLiteral("Timed out creating fresh account session for slot ") + slotText(slot));
}

QCoro::Task<> TdClient::acceptLoginQrLink(QString link)
{
    co_await queryToWithin(confirmQrRequest(link), m_activeClientId, 20s);
}
