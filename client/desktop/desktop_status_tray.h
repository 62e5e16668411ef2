#pragma once

#include "platform/channel_registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

class AccountStore;
class AuthManager;
class DisplaySettings;
class UnreadBadgeModel;

// The app's side of the host's tray: sends the host the unread count, the menu labels and
// the accounts over "vesk/desktop_tray" whenever one of them may have changed, and performs
// the account switches the tray menu asks for.
class DesktopStatusTray : public QObject {
    Q_OBJECT
public:
    static inline const QString kChannel = QStringLiteral("vesk/desktop_tray");

    static DesktopStatusTray &shared();
    explicit DesktopStatusTray(QObject *parent = nullptr);

    // Installs the host-call handler and the listeners, refreshes the accounts and sends one
    // update; idempotent.
    QCoro::Task<> start(AccountStore *accounts, AuthManager *auth, DisplaySettings *display, UnreadBadgeModel *unread);
    bool isStarted() const { return m_started; }

    // The "update" argument for the current state; empty until started.
    QVariantMap updateArguments() const;
    // Answers one host call on the channel; every call answers nothing.
    QVariant handleHostCall(const MethodCall &call);

private:
    void push();
    QCoro::Task<> sendUpdate(QVariantMap arguments);

    QPointer<AccountStore> m_accounts;
    QPointer<AuthManager> m_auth;
    QPointer<DisplaySettings> m_display;
    QPointer<UnreadBadgeModel> m_unread;
    bool m_started = false;
};
