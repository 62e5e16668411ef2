#pragma once

#include <QString>
#include <QtGlobal>
#include <exception>
#include <string>

// The one failure of the session backup keychain: a keychain status or bad arguments.
class AccountSessionBackupError : public std::exception {
public:
    enum class Kind { Keychain, InvalidArguments };

    // Statuses of the Secret Service store. A D-Bus or Secret Service failure maps to one of these.
    // No Secret Service on the session bus (no bus, nobody owns the name, the peer went away).
    static constexpr qint32 kNotAvailable = -25291;
    // No item matched; never reported by a lookup or a delete.
    static constexpr qint32 kItemNotFound = -25300;
    // The service has no default collection to write to.
    static constexpr qint32 kNoDefaultKeychain = -25307;
    // The collection or an item is locked and unlocking it would need a prompt.
    static constexpr qint32 kInteractionNotAllowed = -25308;
    // Any other failure of a Secret Service call.
    static constexpr qint32 kInternal = -26276;

    static AccountSessionBackupError keychain(qint32 status) { return {Kind::Keychain, status}; }
    static AccountSessionBackupError invalidArguments() { return {Kind::InvalidArguments, 0}; }

    Kind kind() const { return m_kind; }
    qint32 status() const { return m_status; }
    // "Keychain error -25291" or "Invalid account backup arguments".
    QString description() const
    {
        return m_kind == Kind::Keychain ? QStringLiteral("Keychain error ") + QString::number(m_status)
                                        : QStringLiteral("Invalid account backup arguments");
    }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    AccountSessionBackupError(Kind kind, qint32 status)
        : m_kind(kind),
          m_status(status),
          m_what(description().toStdString())
    {}

    Kind m_kind;
    qint32 m_status;
    std::string m_what;
};
