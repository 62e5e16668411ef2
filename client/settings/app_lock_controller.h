#pragma once

#include "components/decoy_state.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

class Preferences;

// The app lock: a PIN that must be typed before the app's content shows, and an optional
// decoy PIN that opens the app in a state where the chat lists, search, conversations and
// contacts show nothing. PINs are kept as salted PBKDF2 hashes; a stored plain SHA-256 hash
// of an older version opens once and is replaced. After a few failed tries each further one
// makes the next wait longer.
class AppLockController : public DecoyState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the app's one controller")
    // The lock is switched on.
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    // The PIN pad is due now.
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    // The app was last opened with the decoy PIN.
    Q_PROPERTY(bool decoyActive READ decoyActive NOTIFY changed)
    // A decoy PIN is set.
    Q_PROPERTY(bool hasDecoyPin READ hasDecoyPin NOTIFY changed)
public:
    // Why a new PIN was not taken.
    enum class SetResult { Set, Invalid, Refused, EqualsPin, PrefixConflict };
    Q_ENUM(SetResult)

    explicit AppLockController(QObject *parent = nullptr);

    static AppLockController &shared();
    // Four or more ASCII digits and nothing else.
    static bool isValidPin(const QString &pin);

    // Binds the store and loads the state (locked when the lock is on); does not notify.
    void initialize(std::shared_ptr<Preferences> prefs);

    bool enabled() const { return m_enabled; }
    bool locked() const { return m_locked; }
    bool decoyActive() const override { return m_decoyActive; }
    bool hasDecoyPin() const { return !m_decoyHash.isEmpty(); }

    // Opens the lock with the PIN or the decoy PIN. False for a wrong PIN and, without
    // checking, while a wait after failed tries lasts (retryInMs).
    bool verifyPin(const QString &pin);
    // Milliseconds until the next new try is checked; 0 when it can be made now.
    qint64 retryInMs() const;
    // Whether a try with this text would be checked now: no wait lasts, or it types the
    // last failed try further.
    bool canTry(const QString &pin) const;
    void lock();
    void onLifecycle(Qt::ApplicationState state);

    // Sets or changes the PIN and switches the lock on; refused in the decoy state, for an
    // invalid PIN, and for one that begins with the decoy PIN or may be its beginning. A
    // decoy equal to the new PIN is dropped.
    SetResult setPin(const QString &pin);
    // Sets, changes or (empty) removes the decoy PIN; refused in the decoy state, for an
    // invalid PIN, the PIN itself, and one that begins with the PIN or may be its beginning.
    SetResult setDecoyPin(const QString &pin);
    // Switches the lock off and forgets both PINs; refused in the decoy state.
    void disable();

    // The stored form of a PIN: "pbkdf2-sha256$<iterations>$<digits>$<salt>$<digest>".
    static QString hashPin(const QString &pin, int iterations = 0);
    static bool pinMatches(const QString &pin, const QString &stored);
    // The work factor of new hashes (tests lower it); 0 for the default.
    static void setHashIterations(int iterations);

    // Failed tries allowed before the waits begin, and the longest wait.
    static constexpr int kFreeTries = 5;
    static constexpr qint64 kFirstWaitMs = 1000;
    static constexpr qint64 kLongestWaitMs = 5 * 60 * 1000;

    static const QString kEnabledKey;
    static const QString kPinHashKey;
    static const QString kDecoyHashKey;
    static const QString kFailedTriesKey;

signals:
    void changed();

private:
    std::shared_ptr<Preferences> store() const;
    // Whether one of the two PINs is or may be the beginning of the other.
    static bool prefixConflict(const QString &pin, const QString &otherStored);
    void countFailure(const QString &pin);
    bool extendsLastFailure(const QString &pin) const;
    void startWait();

    std::shared_ptr<Preferences> m_prefs;
    bool m_enabled = false;
    QString m_pinHash;
    QString m_decoyHash;
    bool m_locked = false;
    bool m_decoyActive = false;
    // The decoy state as last reported by decoyActiveChanged.
    bool m_reportedDecoy = false;
    int m_failedTries = 0;
    // The failed try that the next one extends when it is the same entry, typed further.
    QString m_lastFailed;
    qint64 m_retryAt = 0;
};
