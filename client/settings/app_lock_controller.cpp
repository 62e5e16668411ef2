/*
 * Holds the lock's state, checks typed PINs against two stored hashes and slows down repeated
 * guessing. initialize() must run first to load the hashes and the count of failed tries;
 * verifyPin() then opens the lock, normally or in the decoy state, and lock() closes it again. The
 * setters keep the PIN and the decoy PIN from being equal or one the beginning of the other, since
 * the pad tries an entry while it is still being typed. State changes are announced through
 * changed, from which decoyActiveChanged is derived.
 */
#include "app_lock_controller.h"

#include "platform/clock.h"
#include "platform/preferences.h"
#include "platform/prefs_migration.h"

#include <QCryptographicHash>
#include <QLoggingCategory>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcAppLock, "vesk.settings.applock")

const QString AppLockController::kEnabledKey = u"vesk.appLock.enabled"_s;
const QString AppLockController::kPinHashKey = u"vesk.appLock.pinHash"_s;
const QString AppLockController::kDecoyHashKey = u"vesk.appLock.decoyPinHash"_s;
const QString AppLockController::kFailedTriesKey = u"vesk.appLock.failedTries"_s;

namespace {

// About a tenth of a second on these machines: one derivation a try of the right length.
constexpr int kDefaultIterations = 50000;
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;
// Applies to new hashes alone: a stored hash carries its own count, so changing this does not
// invalidate it.
std::atomic<int> g_iterations{kDefaultIterations};

const QString kScheme = u"pbkdf2-sha256"_s;

// A plain SHA-256 hash as older versions stored it: 64 lower-case hexadecimal digits.
bool isLegacyHash(const QString &stored)
{
    static const QRegularExpression legacy(u"^[0-9a-f]{64}$"_s);
    return legacy.match(stored).hasMatch();
}

// PBKDF2-HMAC-SHA256 through Qt Network, which is loaded already; OpenSSL's libcrypto is
// kept out of the start.
QByteArray derive(const QByteArray &pin, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, pin, salt, iterations, kDigestBytes);
}

// Compares in time that does not depend on where the texts differ.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    // Empty input never matches, so a derivation that failed and returned nothing cannot open the
    // lock.
    if (a.size() != b.size() || a.isEmpty())
        return false;
    unsigned char diff = 0;
    // Every byte is visited and the differences are gathered with OR; leaving at the first
    // mismatch would make the time depend on its position.
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

// The parts of a stored PBKDF2 hash; iterations 0 when it is not one.
struct Parsed {
    int iterations = 0;
    int digits = 0;
    QByteArray salt;
    QByteArray digest;
};

Parsed parse(const QString &stored)
{
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 5 || parts.at(0) != kScheme)
        return {};
    bool itersOk = false;
    bool digitsOk = false;
    Parsed p;
    p.iterations = parts.at(1).toInt(&itersOk);
    p.digits = parts.at(2).toInt(&digitsOk);
    p.salt = QByteArray::fromHex(parts.at(3).toLatin1());
    p.digest = QByteArray::fromHex(parts.at(4).toLatin1());
    // A damaged entry must not pass as a hash: the upper bound on iterations also keeps a corrupt
    // number from blocking the app in a very long derivation.
    if (!itersOk || !digitsOk || p.iterations < 1 || p.iterations > 10'000'000 || p.digits < 1 || p.salt.isEmpty()
        || p.digest.size() != kDigestBytes)
        return {};
    return p;
}

} // namespace

AppLockController::AppLockController(QObject *parent) : DecoyState(parent)
{
    // Several changed signals can pass while the decoy state stays the same; comparing with the
    // last reported value sends decoyActiveChanged once for each real switch.
    connect(this, &AppLockController::changed, this, [this] {
        if (m_reportedDecoy == m_decoyActive)
            return;
        m_reportedDecoy = m_decoyActive;
        emit decoyActiveChanged();
    });
}

AppLockController &AppLockController::shared()
{
    // Created on first use and never deleted, so the reference stays valid until the process ends.
    static auto *instance = new AppLockController;
    return *instance;
}

bool AppLockController::isValidPin(const QString &pin)
{
    static const QRegularExpression digits(u"^[0-9]{4,}$"_s);
    return digits.match(pin).hasMatch();
}

void AppLockController::setHashIterations(int iterations)
{
    g_iterations = iterations > 0 ? iterations : kDefaultIterations;
}

QString AppLockController::hashPin(const QString &pin, int iterations)
{
    if (iterations <= 0)
        iterations = g_iterations;
    // The system generator is the operating system's cryptographic source.
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // The generator fills 32-bit words, here 16 / 4 = 4 of them, so the salt size must stay a
    // multiple of four.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), kSaltBytes / 4);
    const QByteArray digest = derive(pin.toUtf8(), salt, iterations);
    if (digest.isEmpty())
        return {};
    // The digit count is stored in the clear so that tries of another length can be turned down
    // without a derivation. "1234" at 50000 iterations gives pbkdf2-sha256$50000$4$, then 32 hex
    // digits of salt, $ and 64 of digest.
    return u"%1$%2$%3$%4$%5"_s.arg(kScheme)
        .arg(iterations)
        .arg(pin.size())
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(digest.toHex()));
}

bool AppLockController::pinMatches(const QString &pin, const QString &stored)
{
    if (stored.isEmpty())
        return false;
    if (isLegacyHash(stored)) {
        const QByteArray hex = QCryptographicHash::hash(pin.toUtf8(), QCryptographicHash::Sha256).toHex();
        return sameBytes(hex, stored.toLatin1());
    }
    const Parsed p = parse(stored);
    // The pad asks again after each further digit; the length test keeps those calls cheap, as the
    // slow derivation runs just for the matching length.
    if (!p.iterations || p.digits != pin.size())
        return false;
    return sameBytes(derive(pin.toUtf8(), p.salt, p.iterations), p.digest);
}

// If one PIN began the other, the shorter would open the lock before the longer could be typed.
// Against a stored six-digit PIN, a new one of four digits is refused outright, while one of eight
// is refused if its first six digits match. Equal lengths give no conflict here; the callers test
// for equality themselves.
bool AppLockController::prefixConflict(const QString &pin, const QString &otherStored)
{
    if (otherStored.isEmpty())
        return false;
    if (isLegacyHash(otherStored)) {
        // Its length is unknown: only "the other begins this one" can be told.
        for (qsizetype n = 4; n < pin.size(); ++n) {
            if (pinMatches(pin.left(n), otherStored))
                return true;
        }
        return false;
    }
    const Parsed p = parse(otherStored);
    if (!p.iterations || p.digits == pin.size())
        return false;
    // A shorter PIN may be the other's beginning, which its hash cannot tell: refused.
    if (pin.size() < p.digits)
        return true;
    return pinMatches(pin.left(p.digits), otherStored);
}

std::shared_ptr<Preferences> AppLockController::store() const { return m_prefs ? m_prefs : Preferences::shared(); }

void AppLockController::initialize(std::shared_ptr<Preferences> prefs)
{
    m_prefs = std::move(prefs);
    Preferences &s = *store();
    m_enabled = PrefsMigration::getBool(s, kEnabledKey).value_or(false);
    m_pinHash = PrefsMigration::getString(s, kPinHashKey).value_or(QString());
    m_decoyHash = PrefsMigration::getString(s, kDecoyHashKey).value_or(QString());
    // Without a PIN hash no entry could open the lock, so the stored switch is ignored.
    if (m_pinHash.isEmpty())
        m_enabled = false;
    m_locked = m_enabled;
    m_decoyActive = false;
    m_lastFailed.clear();
    // Clamped before the narrowing to int, so a damaged stored count can become neither negative
    // nor huge.
    m_failedTries = int(std::clamp<qint64>(s.getInt(kFailedTriesKey).value_or(0), 0, 1000));
    m_retryAt = 0;
    // A restart does not skip the wait that the failed tries have earned.
    if (m_failedTries > kFreeTries)
        startWait();
}

qint64 AppLockController::retryInMs() const { return std::max<qint64>(0, m_retryAt - Clock::shared().nowMs()); }

// Needs m_failedTries above kFreeTries, or the shift would be negative. The sixth failure waits
// 1000 ms, the seventh 2000 ms and the fourteenth 256000 ms; the fifteenth would be 512000 ms and
// is cut to 300000. Limiting the shift to 20 keeps the product far from overflowing.
void AppLockController::startWait()
{
    const int beyond = std::min(m_failedTries - kFreeTries - 1, 20);
    const qint64 wait = std::min(kLongestWaitMs, kFirstWaitMs << beyond);
    m_retryAt = Clock::shared().nowMs() + wait;
}

// After a failed "1234", "12345" extends it, but "1234" again or "12995" does not.
bool AppLockController::extendsLastFailure(const QString &pin) const
{
    return !m_lastFailed.isEmpty() && pin.size() > m_lastFailed.size() && pin.startsWith(m_lastFailed);
}

bool AppLockController::canTry(const QString &pin) const { return retryInMs() == 0 || extendsLastFailure(pin); }

void AppLockController::countFailure(const QString &pin)
{
    // The pad tries every entry from its fourth digit on: a try that only types the last
    // failed one further is the same entry and not counted again.
    const bool sameEntry = extendsLastFailure(pin);
    m_lastFailed = pin;
    if (sameEntry)
        return;
    ++m_failedTries;
    // Saved at once, so that closing the app does not reset the count.
    store()->setInt(kFailedTriesKey, m_failedTries);
    if (m_failedTries > kFreeTries) {
        startWait();
        qCInfo(lcAppLock) << "app lock: failed tries" << m_failedTries << "; next try in" << retryInMs() << "ms";
    }
}

bool AppLockController::verifyPin(const QString &pin)
{
    if (!m_enabled || m_pinHash.isEmpty())
        return false;
    if (!canTry(pin))
        return false;
    // The setters keep the two PINs different, so a match here settles that it is not the real
    // one; both hashes are tried before a failure is counted.
    const bool decoy = pinMatches(pin, m_decoyHash);
    if (!decoy && !pinMatches(pin, m_pinHash)) {
        countFailure(pin);
        return false;
    }
    m_lastFailed.clear();
    if (m_failedTries) {
        m_failedTries = 0;
        store()->remove(kFailedTriesKey);
    }
    m_retryAt = 0;
    // A hash of the older plain form is replaced by a salted one now that the PIN is known.
    QString &matched = decoy ? m_decoyHash : m_pinHash;
    // If hashing fails, the old hash stays and still opens the lock next time. The new form also
    // records the length, which prefixConflict can then use.
    if (isLegacyHash(matched)) {
        if (const QString upgraded = hashPin(pin); !upgraded.isEmpty()) {
            matched = upgraded;
            store()->setString(decoy ? kDecoyHashKey : kPinHashKey, upgraded);
        }
    }
    // Both flags change before the signal, so listeners never see an open lock with the previous
    // decoy state.
    m_decoyActive = decoy;
    m_locked = false;
    emit changed();
    return true;
}

void AppLockController::lock()
{
    if (!m_enabled || m_pinHash.isEmpty() || (m_locked && !m_decoyActive))
        return;
    m_locked = true;
    m_decoyActive = false;
    // Digits typed after locking are a new entry and must not pass as a continuation of the last
    // failed one. The failure count and a running wait are left alone.
    m_lastFailed.clear();
    emit changed();
}

void AppLockController::onLifecycle(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationInactive || state == Qt::ApplicationSuspended)
        lock();
}

AppLockController::SetResult AppLockController::setPin(const QString &pin)
{
    // Someone who came in with the decoy PIN must not be able to replace the real one.
    if (m_decoyActive)
        return SetResult::Refused;
    if (!isValidPin(pin))
        return SetResult::Invalid;
    const bool dropDecoy = pinMatches(pin, m_decoyHash);
    if (!dropDecoy && prefixConflict(pin, m_decoyHash))
        return SetResult::PrefixConflict;
    // Hashed before a member is touched: a failure leaves the old PIN and decoy in force.
    const QString hash = hashPin(pin);
    if (hash.isEmpty())
        return SetResult::Refused;
    m_pinHash = hash;
    if (dropDecoy)
        m_decoyHash.clear();
    m_enabled = true;
    m_locked = false;
    m_decoyActive = false;
    emit changed();
    Preferences &s = *store();
    s.setBool(kEnabledKey, true);
    s.setString(kPinHashKey, m_pinHash);
    if (m_decoyHash.isEmpty())
        s.remove(kDecoyHashKey);
    return SetResult::Set;
}

AppLockController::SetResult AppLockController::setDecoyPin(const QString &pin)
{
    if (m_decoyActive)
        return SetResult::Refused;
    // Removal is handled before validation, which would reject an empty text.
    if (pin.isEmpty()) {
        m_decoyHash.clear();
        emit changed();
        store()->remove(kDecoyHashKey);
        return SetResult::Set;
    }
    if (!isValidPin(pin))
        return SetResult::Invalid;
    if (pinMatches(pin, m_pinHash))
        return SetResult::EqualsPin;
    if (prefixConflict(pin, m_pinHash))
        return SetResult::PrefixConflict;
    const QString hash = hashPin(pin);
    if (hash.isEmpty())
        return SetResult::Refused;
    m_decoyHash = hash;
    emit changed();
    store()->setString(kDecoyHashKey, m_decoyHash);
    return SetResult::Set;
}

void AppLockController::disable()
{
    // Otherwise the decoy PIN would be enough to take the lock off.
    if (m_decoyActive)
        return;
    m_enabled = false;
    m_pinHash.clear();
    m_decoyHash.clear();
    m_locked = false;
    m_decoyActive = false;
    // The count goes in memory and in the store, so a PIN set later starts with all its free
    // tries.
    m_failedTries = 0;
    m_lastFailed.clear();
    m_retryAt = 0;
    emit changed();
    Preferences &s = *store();
    s.setBool(kEnabledKey, false);
    s.remove(kPinHashKey);
    s.remove(kDecoyHashKey);
    s.remove(kFailedTriesKey);
}
