/*
 * Moves signed-in TDLib accounts between session strings and account slots, and mints new sessions
 * by relaying a QR login link from a signed-in client to a new one. Both ways of filling a slot
 * take the next slot, recreate its directory, start a client, poll its authorization state until
 * an acceptable one comes, then activate the slot and persist. A failure after the client has
 * started forgets the slot, deletes its directory and is rethrown. waitForAuthorizationState()
 * does the polling; its callers supply an accept function that ends the wait by returning true or
 * by throwing.
 */
#include "td_session_transfer.h"

#include "json_helpers.h"
#include "platform/app_errors.h"
#include "platform/clock.h"
#include "td_account_slots.h"
#include "td_bindings.h"
#include "td_error.h"
#include "td_transport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTdClient)

using namespace std::chrono_literals;

namespace {

// Layout of the decoded bytes as far as it is read here: DC id at 0, API id at 1 to 4, key at 6 to
// 261, user id at 262 to 269. Bytes 5 and 270 are not looked at.
constexpr int kSessionBytes = 271;
constexpr int kKeyOffset = 6;
constexpr int kKeyBytes = 256;
constexpr int kUserIdOffset = 262;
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

// States in which the login goes on only with input from the user. Waiting for a phone number or
// another device is left out, because the callers judge those two differently.
bool isInteractive(const QString &type)
{
    return type == kWaitCode || type == kWaitPassword || type == kWaitRegistration;
}

std::optional<qint64> userIdOf(const QJsonObject &user) { return TdJson::integer(user, QLatin1StringView("id")); }

// Shifts in one byte at a time, most significant first: 00 00 01 02 gives 258. The caller keeps
// offset + length inside the array and length at 8 or less. Without the cast to uchar, a byte from
// 0x80 up could be sign-extended over the bits already read.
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
        // Padding may stand only at the end, so any other character after a "=" makes the text
        // invalid.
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
    // One character left over after groups of four carries just 6 bits, less than a byte, so no
    // valid text has that length.
    if (padding > 2 || data.size() % 4 == 1)
        return std::nullopt;
    // The padding is rebuilt from the length, whatever the input had. A session of 271 bytes takes
    // 362 characters, and 362 % 4 is 2, so two "=" bring it to 364.
    while (data.size() % 4 != 0)
        data.append('=');
    auto result = QByteArray::fromBase64Encoding(data, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return std::move(result.decoded);
}

bool isRequestAborted(const std::exception_ptr &error)
{
    // An exception_ptr shows its type only when rethrown. Both the code and the text must fit, the
    // text in any letter case; a different exception type gives false.
    try {
        std::rethrow_exception(error);
    } catch (const TdError &e) {
        return e.code() == 500 && e.message().toLower().contains(QLatin1StringView("request aborted"));
    } catch (...) {
        return false;
    }
}

QString slotText(int slot) { return QString::number(slot); }

// A revoked session reads as one; anything else as it came.
[[noreturn]] void rethrowUnlessAborted(const std::exception_ptr &failure)
{
    if (isRequestAborted(failure))
        throw TdSessionRestoreException(QStringLiteral("Saved account session is invalid or has been revoked"));
    std::rethrow_exception(failure);
}

} // namespace

TdSessionTransfer::TdSessionTransfer(TdTransport &transport, TdAccountSlots &accountSlots, Hooks hooks)
    : m_transport(transport),
      m_slots(accountSlots),
      m_hooks(std::move(hooks))
{}

// Throws FormatError at the first check that fails, and returns the fields beside the key but
// never the key itself.
TdSessionStringInfo TdSessionTransfer::decodeSessionString(const QString &sessionString)
{
    const QString trimmed = sessionString.trimmed();
    if (trimmed.isEmpty())
        throw FormatError(QStringLiteral("TDLib session string is empty"));
    std::optional<QByteArray> decoded = decodeBase64Url(trimmed);
    if (!decoded)
        throw FormatError(QStringLiteral("TDLib session string is not valid base64url"));
    // Moved rather than copied: a buffer shared with another QByteArray would detach at fill(),
    // and the wipe would then miss the original.
    QByteArray bytes = std::move(*decoded);
    if (bytes.size() != kSessionBytes) {
        const qsizetype size = bytes.size();
        bytes.fill('\0');
        throw FormatError(
            QStringLiteral("TDLib session string decoded size is %1, expected %2").arg(size).arg(kSessionBytes));
    }
    TdSessionStringInfo info;
    info.byteLength = kSessionBytes;
    info.dcId = static_cast<uchar>(bytes[0]);
    // Four bytes reach 4294967295, which is more than an int holds but fits a qint64 without
    // turning negative.
    info.apiId = static_cast<qint64>(readBigEndian(bytes, 1, 4));
    info.userId = static_cast<qint64>(readBigEndian(bytes, kUserIdOffset, 8));
    // The key has to be tested before the wipe below, after which every key would look empty.
    bool emptyKey = true;
    for (int i = kKeyOffset; i < kKeyOffset + kKeyBytes; ++i)
        emptyKey = emptyKey && bytes[i] == '\0';
    // The fields are judged only after this wipe, so none of the throws below leaves the key
    // behind in this buffer.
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

// Without an expected user id only the form of the string is checked.
void TdSessionTransfer::validateSessionString(const QString &sessionString, std::optional<qint64> expectedUserId)
{
    const TdSessionStringInfo info = decodeSessionString(sessionString);
    if (expectedUserId && *expectedUserId != info.userId) {
        throw StateError(QStringLiteral("TDLib session string user mismatch: expected %1, got %2")
                             .arg(*expectedUserId)
                             .arg(info.userId));
    }
}

QCoro::Task<QString> TdSessionTransfer::exportSessionStringForSlot(int slot, qint64 userId)
{
    m_slots.resolveAppSupportPath();
    const QString file = m_slots.databaseDirectory(slot) + QStringLiteral("/td.binlog");
    if (!QFileInfo(file).isFile())
        throw StateError(QStringLiteral("No TDLib session file found for account slot ") + slotText(slot));
    TdBindings &b = m_transport.bindings();
    // Import support is required as well, so no backup is handed out that these bindings have no
    // way to read back.
    if (!b.hasSessionExport() || !b.hasSessionImport() || b.lastErrorSymbol().isEmpty())
        throw UnsupportedOperationError(QStringLiteral("TDLib session string backup is unavailable"));
    const int apiId = m_hooks.apiId();
    const QString text = b.exportSessionString(file, apiId, userId);
    if (text.trimmed().isEmpty())
        throw StateError(QStringLiteral("TDLib session string backup is empty"));
    // The exported text is decoded again before it is returned: a malformed one throws here, and
    // one with another API id or user is refused below.
    const TdSessionStringInfo info = decodeSessionString(text);
    if (info.apiId != apiId) {
        throw StateError(
            QStringLiteral("TDLib session string API id mismatch: expected %1, got %2").arg(apiId).arg(info.apiId));
    }
    if (info.userId != userId) {
        throw StateError(
            QStringLiteral("TDLib session string user mismatch: expected %1, got %2").arg(userId).arg(info.userId));
    }
    // Sizes and ids only: the text contains the authorization key and must stay out of the log.
    qCDebug(lcTdClient).noquote() << QStringLiteral(
                                         "🔑 [Vesk] session string backup size: %1 chars, %2 bytes, dc %3, user %4")
                                         .arg(text.size())
                                         .arg(info.byteLength)
                                         .arg(info.dcId)
                                         .arg(userId);
    co_return text;
}

// Prefers a slot that is already signed in as the string's user, so the same account is not
// imported twice. The string is taken by value because a reference could dangle once the coroutine
// is suspended.
QCoro::Task<int> TdSessionTransfer::restoreSessionSlot(QString sessionString)
{
    const QString trimmed = sessionString.trimmed();
    if (trimmed.isEmpty())
        throw ArgumentError(QStringLiteral("sessionString"), QStringLiteral("is empty"));
    const qint64 userId = decodeSessionString(trimmed).userId;
    const std::optional<int> signedIn = co_await readySlotForUserId(userId);
    if (signedIn) {
        m_hooks.activate(*signedIn);
        co_return *signedIn;
    }
    const int slot = co_await restoreImportedSessionSlot(trimmed, userId);
    co_return slot;
}

QCoro::Task<std::optional<int>> TdSessionTransfer::readySlotForUserId(qint64 userId)
{
    // A local copy, so the iterator stays valid if slots are added or removed while a query is
    // awaited. Slots are asked one after another in ascending order, and the first match wins.
    const QMap<int, int> clients = m_slots.clientsBySlot();
    for (auto it = clients.cbegin(); it != clients.cend(); ++it) {
        try {
            const QJsonObject state = co_await m_transport.queryWithin(authorizationStateRequest(), it.value(), 2s);
            if (typeOf(state) != kReady)
                continue;
            const QJsonObject me = co_await m_transport.queryWithin(getMeRequest(), it.value(), 3s);
            // A reply without an id gives an empty optional, which never equals userId.
            if (userIdOf(me) == userId)
                co_return it.key();
        } catch (const std::exception &) {
            // A slot that cannot answer is not the one.
        }
    }
    co_return std::nullopt;
}

QCoro::Task<> TdSessionTransfer::forgetFailedSessionSlot(int slot, QString directory)
{
    m_hooks.forgetSlot(slot);
    // Twice, so that files TDLib was still closing go too.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            co_await Clock::shared().sleep(300ms);
        // A failed deletion is logged and not thrown, so the second pass still runs and the caller
        // can go on to rethrow the failure that led here.
        try {
            TdAccountSlots::deleteDirectoryIfPresent(directory);
        } catch (const std::exception &e) {
            qCWarning(lcTdClient).noquote() << "🔑 [Vesk] cleaning up account slot" << slot << "failed:" << e.what();
        }
    }
}

// Looks at the state every 250 ms until accept returns true, and gives back the state it accepted.
// An exception from accept or from a query ends the wait at once.
QCoro::Task<QJsonObject> TdSessionTransfer::waitForAuthorizationState(int clientId, TdAuthorizationWait wait)
{
    const qint64 deadline = Clock::shared().nowMs() + wait.limit.count();
    for (int look = 0;; ++look) {
        if (look > 0 || wait.pauseFirst)
            co_await Clock::shared().sleep(kPollPause);
        // The limit is checked before a query and not during it, so a query begun just in time can
        // end the wait later than the limit.
        if (Clock::shared().nowMs() >= deadline)
            throw TimeoutError(wait.timeoutText);
        const QJsonObject state
            = co_await m_transport.queryWithin(authorizationStateRequest(), clientId, wait.answerLimit);
        // accept sees each state first, including the wait for parameters. It must return false
        // for that one, or the parameters below are never sent.
        if (wait.accept(state))
            co_return state;
        if (typeOf(state) == kWaitParameters)
            m_hooks.sendParameters(clientId);
    }
}

QCoro::Task<int> TdSessionTransfer::restoreImportedSessionSlot(QString sessionString, qint64 userId)
{
    m_slots.ensureAppSupportPath();
    const int slot = m_slots.nextSlot();
    const QString directory = m_slots.databaseDirectory(slot);
    // The order matters: the directory must be fresh before the import is given a path inside it,
    // and the import must come before startClient(), so that the client opens the imported session
    // and not an empty database.
    TdAccountSlots::recreateDirectory(directory);
    m_transport.bindings().importSessionString(sessionString, directory + QStringLiteral("/td.binlog"));
    sessionString.fill(u'\0');
    const int client = m_slots.startClient(slot);
    // co_await is not allowed inside a catch handler, so the exception is kept here and the
    // cleanup, which awaits, runs after the try block.
    std::exception_ptr failure;
    try {
        TdAuthorizationWait ready;
        ready.timeoutText = QStringLiteral("Timed out restoring account session for slot ") + slotText(slot);
        // A restored session should get to ready without help. A state that asks for a phone
        // number, a code, a password, a registration or another device therefore ends the wait
        // with an exception, and the remaining ones, such as the wait for parameters, let it go
        // on.
        ready.accept = [slot](const QJsonObject &state) {
            const QString type = typeOf(state);
            if (type == kWaitPhone)
                throw StateError(QStringLiteral("Restored account session is not authorized for slot ")
                                 + slotText(slot));
            if (isInteractive(type) || type == kWaitOtherDevice)
                throw TdSessionRestoreException(QStringLiteral("Saved account session requires reauthorization"));
            return type == kReady;
        };
        co_await waitForAuthorizationState(client, std::move(ready));
        // The slot is activated and persisted only after this check, and a failure in any of these
        // steps leads to the cleanup below.
        co_await verifySessionStable(slot, client, userId);
        m_hooks.activate(slot);
        m_slots.persist();
        qCDebug(lcTdClient).noquote() << "🔑 [Vesk] restored account session into slot" << slot << "user" << userId;
        co_return slot;
    } catch (...) {
        failure = std::current_exception();
    }
    co_await forgetFailedSessionSlot(slot, directory);
    rethrowUnlessAborted(failure);
    // Never reached, since rethrowUnlessAborted() does not return.
    co_return slot;
}

QCoro::Task<> TdSessionTransfer::verifySessionStable(int slot, int clientId, qint64 userId)
{
    const QJsonObject me = co_await m_transport.queryWithin(getMeRequest(), clientId, 5s);
    const std::optional<qint64> id = userIdOf(me);
    // A missing id counts as a mismatch too and shows as "null" in the message.
    if (id != userId) {
        throw TdSessionRestoreException(
            QStringLiteral("Restored account user mismatch for slot %1: expected %2, got %3")
                .arg(slot)
                .arg(userId)
                .arg(id ? QString::number(*id) : QStringLiteral("null")));
    }
    // Ready at ten looks in a row; the limit leaves room for every one of them.
    constexpr int kStableLooks = 10;
    TdAuthorizationWait stable;
    stable.answerLimit = 2s;
    // 10 * (250 ms + 2 s) + 1 s = 23.5 s, enough even if each answer takes its full 2 s.
    stable.limit = kStableLooks * (kPollPause + stable.answerLimit) + 1s;
    // With a pause before the first look as well, ten looks span at least 10 * 250 ms = 2.5 s.
    stable.pauseFirst = true;
    stable.timeoutText = QStringLiteral("Timed out verifying account session for slot ") + slotText(slot);
    // The count lives in the closure and carries over from look to look. It needs no reset,
    // because a single state other than ready throws.
    stable.accept = [slot, looks = 0](const QJsonObject &state) mutable {
        const QString type = typeOf(state);
        if (type != kReady) {
            throw TdSessionRestoreException(
                QStringLiteral("Restored account session closed during verification for slot %1: %2")
                    .arg(slot)
                    .arg(type));
        }
        return ++looks == kStableLooks;
    };
    co_await waitForAuthorizationState(clientId, std::move(stable));
}

QCoro::Task<TdFreshSessionResult> TdSessionTransfer::createFreshSessionFromSlot(int sourceSlot)
{
    const std::optional<int> source = m_slots.clientId(sourceSlot);
    if (!source)
        throw ArgumentError(QStringLiteral("sourceSlot"), QStringLiteral("is not configured"));
    // Asks the source account who it is, so that the new session can later be checked against the
    // same user id.
    const QJsonObject me = co_await m_transport.queryWithin(getMeRequest(), *source, 5s);
    const std::optional<qint64> userId = userIdOf(me);
    if (!userId)
        throw StateError(QStringLiteral("Source session did not return a user id"));
    const TdFreshSessionResult result = co_await createFreshSessionWithQrLogin(*userId, *source);
    co_return result;
}

// Plays both sides of a QR login: the new client asks for a link, and the source client confirms
// it as a signed-in device would after scanning the code. The result may still need a code, a
// password or a registration.
QCoro::Task<TdFreshSessionResult> TdSessionTransfer::createFreshSessionWithQrLogin(qint64 userId, int sourceClientId)
{
    m_slots.ensureAppSupportPath();
    const int slot = m_slots.nextSlot();
    const QString directory = m_slots.databaseDirectory(slot);
    TdAccountSlots::recreateDirectory(directory);
    const int client = m_slots.startClient(slot);
    std::exception_ptr failure;
    try {
        TdAuthorizationWait prepared;
        prepared.timeoutText = QStringLiteral("Timed out preparing QR login client");
        // A new slot must start signed out. If it is ready or in the middle of a login, its
        // database is not the empty one expected here, and the attempt stops before a link is
        // requested.
        prepared.accept = [](const QJsonObject &state) {
            const QString type = typeOf(state);
            if (type == kReady)
                throw StateError(QStringLiteral("New account slot is already authorized"));
            if (isInteractive(type))
                throw StateError(QStringLiteral("New account slot is already in an interactive login state: ") + type);
            return type == kWaitPhone || type == kWaitOtherDevice;
        };
        co_await waitForAuthorizationState(client, std::move(prepared));
        co_await m_transport.queryWithin(requestQrRequest(), client, 10s);

        TdAuthorizationWait linked;
        linked.timeoutText = QStringLiteral("Timed out waiting for QR login token");
        // A wait for another device without link text does not count yet, so polling goes on until
        // there is a link to relay.
        linked.accept = [](const QJsonObject &state) {
            const QString type = typeOf(state);
            if (type == kReady)
                throw StateError(QStringLiteral("QR login target became ready before token relay"));
            const QJsonValue link = state.value(QLatin1StringView("link"));
            return type == kWaitOtherDevice && link.isString() && !link.toString().isEmpty();
        };
        const QJsonObject linkState = co_await waitForAuthorizationState(client, std::move(linked));
        // Sent to the source client and not to the new one, because only a session that is already
        // signed in can confirm a link.
        co_await m_transport.queryWithin(confirmQrRequest(linkState.value(QLatin1StringView("link")).toString()),
                                         sourceClientId, 20s);

        TdAuthorizationWait signedIn;
        signedIn.timeoutText = QStringLiteral("Timed out creating fresh account session for slot ") + slotText(slot);
        // The new client may still report the wait for another device just after the confirmation;
        // that returns false and is looked at again. Falling back to the phone number means the
        // login did not go through.
        signedIn.accept = [slot](const QJsonObject &state) {
            const QString type = typeOf(state);
            if (type == kWaitPhone)
                throw StateError(QStringLiteral("Fresh account session is not authorized for slot ") + slotText(slot));
            return type == kReady || isInteractive(type);
        };
        const QJsonObject outcome = co_await waitForAuthorizationState(client, std::move(signedIn));
        const bool ready = typeOf(outcome) == kReady;
        // Only a ready session is verified, since verifySessionStable() throws on any other state.
        // A session that waits for user input keeps its slot and is reported through
        // needsInteractiveLogin.
        if (ready)
            co_await verifySessionStable(slot, client, userId);
        m_hooks.activate(slot);
        m_slots.persist();
        qCDebug(lcTdClient).noquote() << "🔑 [Vesk] fresh account session in slot" << slot << "user" << userId
                                      << (ready ? "ready" : "waiting for an interactive step");
        co_return TdFreshSessionResult{slot, !ready};
    } catch (...) {
        failure = std::current_exception();
    }
    co_await forgetFailedSessionSlot(slot, directory);
    rethrowUnlessAborted(failure);
    // Never reached, since rethrowUnlessAborted() does not return.
    co_return TdFreshSessionResult{};
}

// Confirms a link from another login on a client that is already signed in. No slot changes, and a
// failed query reaches the caller as it came.
QCoro::Task<> TdSessionTransfer::acceptLoginQrLink(QString link, int clientId)
{
    co_await m_transport.queryWithin(confirmQrRequest(link), clientId, 20s);
}
