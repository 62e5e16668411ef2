#pragma once

#include "auth/account_store.h"
#include "auth/auth_manager.h"
#include "desktop/unread_badge_model.h"
#include "first_launch_terms_gate_view_model.h"
#include "l10n/app_locale_controller.h"
#include "settings/app_icon_controller.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

class DailySummaryScheduler;
class Preferences;
class TdClient;

// The root view's state for the whole run: makes the app-wide controllers, starts them in
// their order and hands them to the view tree.
class VeskAppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the app runner")
    // The first-launch terms gate over the content.
    Q_PROPERTY(FirstLaunchTermsGateViewModel *termsGate READ termsGate CONSTANT)
    // The app's one sign-in controller.
    Q_PROPERTY(AuthManager *auth READ auth CONSTANT)
    // The signed-in accounts.
    Q_PROPERTY(AccountStore *accountStore READ accountStore CONSTANT)
    // Appearance: colours, fonts, scales.
    Q_PROPERTY(ThemeController *theme READ theme CONSTANT)
    // How the chat list, conversations and tabs show things.
    Q_PROPERTY(DisplaySettings *display READ display CONSTANT)
    // The app's language choice.
    Q_PROPERTY(AppLocaleController *locale READ locale CONSTANT)
    // The app icon choice.
    Q_PROPERTY(AppIconController *appIcons READ appIcons CONSTANT)
    // The active account's unread counts.
    Q_PROPERTY(UnreadBadgeModel *unread READ unread CONSTANT)
public:
    // Over the app's one client, which it hands to every controller it makes or starts.
    VeskAppState(std::shared_ptr<Preferences> prefs, TdClient &client, QObject *parent = nullptr);

    const std::shared_ptr<Preferences> &preferences() const { return m_prefs; }
    FirstLaunchTermsGateViewModel *termsGate() const { return m_termsGate; }
    AuthManager *auth() const { return m_auth; }
    AccountStore *accountStore() const { return m_accounts; }
    ThemeController *theme() const { return m_theme; }
    DisplaySettings *display() const { return m_display; }
    AppIconController *appIcons() const { return m_appIcons; }
    AppLocaleController *locale() const { return m_locale; }
    UnreadBadgeModel *unread() const { return m_unread; }

    // Starts the app-wide controllers in order; none of them is awaited. Those that the first
    // screen does not use start, in their order, once the launch screen has gone (at once when
    // it is not held).
    void start();
    bool isStarted() const { return m_started; }
    bool lateControllersStarted() const { return m_lateStarted; }

private:
    std::shared_ptr<Preferences> m_prefs;
    TdClient &m_client;
    FirstLaunchTermsGateViewModel *m_termsGate;
    ThemeController *m_theme;
    DisplaySettings *m_display;
    AuthManager *m_auth;
    AccountStore *m_accounts;
    AppIconController *m_appIcons;
    AppLocaleController *m_locale;
    UnreadBadgeModel *m_unread;
    bool m_started = false;
    bool m_lateStarted = false;

    void applyLocale();
    void startLateControllers();
    void startDailySummary();
    DailySummaryScheduler *m_dailySummary = nullptr;
};
