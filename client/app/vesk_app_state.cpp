#include "vesk_app_state.h"

#include "auth/account_backup_service.h"
#include "auth/account_store.h"
#include "auth/auth_manager.h"
#include "components/decoy_state.h"
#include "components/td_file_image_source.h"
#include "desktop/desktop_status_tray.h"
#include "l10n/localization_scope.h"
#include "launch_screen.h"
#include "notifications/notification_controller.h"
#include "push_device_registrar.h"
#include "settings/app_lock_controller.h"
#include "settings/app_lock_pad_state.h"
#include "settings/auto_download_media_controller.h"
#include "settings/clean_mode_controller.h"
#include "settings/ghost_mode_controller.h"
#include "settings/proxy_auto_switch.h"
#include "settings/proxy_rescue_service.h"
#include "settings/telegram_language_controller.h"
#include "summary/daily_summary_scheduler.h"
#include "summary/daily_summary_store.h"
#include "summary/summary_controller.h"
#include "tdlib/td_client.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcAppState, "vesk.app.root")

namespace {

QCoro::Task<> recoverPendingAdd(AccountStore *accounts, AuthManager *auth)
{
    try {
        co_await accounts->recoverPendingAddOnStartup(auth);
    } catch (const std::exception &e) {
        qCWarning(lcAppState) << "unfinished account addition not recovered:" << e.what();
    }
}

QCoro::Task<> loadEmojiFont(ThemeController *theme)
{
    try {
        co_await theme->loadSelectedEmojiFontIfAvailable();
    } catch (const std::exception &e) {
        qCWarning(lcAppState) << "emoji font not loaded:" << e.what();
    }
}

QCoro::Task<> initializeAppIcons(AppIconController *icons)
{
    try {
        co_await icons->initialize();
    } catch (const std::exception &e) {
        qCWarning(lcAppState) << "app icon not read:" << e.what();
    }
}

QCoro::Task<> syncLanguagePack(std::optional<AppLocale> locale)
{
    try {
        co_await TelegramLanguageController::shared().syncAppLocale(std::move(locale));
    } catch (const std::exception &e) {
        qCWarning(lcAppState) << "TDLib language pack not switched:" << e.what();
    }
}

QCoro::Task<> startProxyAutoSwitch()
{
    try {
        co_await ProxyAutoSwitch::shared().ensureStarted();
    } catch (const std::exception &e) {
        qCWarning(lcAppState) << "proxy auto-switch not started:" << e.what();
    }
}

QCoro::Task<> startDesktopTray(AccountStore *accounts, AuthManager *auth, DisplaySettings *display,
                               UnreadBadgeModel *unread)
{
    try {
        co_await DesktopStatusTray::shared().start(accounts, auth, display, unread);
    } catch (const std::exception &e) {
        qCWarning(lcAppState) << "desktop tray not started:" << e.what();
    }
}

QCoro::Task<> initializeTelegramLanguage(std::shared_ptr<Preferences> prefs)
{
    try {
        co_await TelegramLanguageController::shared().initialize(std::move(prefs));
    } catch (const std::exception &e) {
        qCWarning(lcAppState) << "TDLib language pack not loaded:" << e.what();
    }
}

} // namespace

VeskAppState::VeskAppState(std::shared_ptr<Preferences> prefs, TdClient &client, QObject *parent)
    : QObject(parent),
      m_prefs(std::move(prefs)),
      m_client(client),
      m_termsGate(new FirstLaunchTermsGateViewModel(m_prefs, this)),
      m_theme(new ThemeController(m_prefs, this)),
      m_display(new DisplaySettings(m_prefs, this)),
      m_auth(new AuthManager(&client, m_prefs, this)),
      m_accounts(new AccountStore(m_prefs, &client, this)),
      m_appIcons(new AppIconController(m_prefs, this)),
      m_locale(new AppLocaleController(m_prefs, this)),
      m_unread(new UnreadBadgeModel(&client, this))
{
    // Every view of chats, messages, media, counts and notifications follows the app lock's
    // decoy state.
    DecoyState::install(&AppLockController::shared());
    m_unread->setDecoyState(&AppLockController::shared());
    NotificationController::shared().setDecoyState(&AppLockController::shared());
    // The app-wide services work with the app's client.
    AccountBackupService::shared().setClient(&client);
    TelegramLanguageController::shared().setClient(&client);
    AutoDownloadMediaController::shared().setClient(&client);
    ProxyAutoSwitch::shared().setClient(&client);
    ProxyRescueService::shared().setClient(&client);
    NotificationController::shared().setClient(&client);
    PushDeviceRegistrar::shared().setClient(&client);
    // The chosen language, or the system's when none, for the app's texts and TDLib's.
    connect(m_locale, &AppLocaleController::localeChanged, this, &VeskAppState::applyLocale);
    // The interface font follows the theme's font chain, emoji font included.
    m_theme->applyApplicationFont();
    connect(m_theme, &ThemeController::fontFamiliesChanged, m_theme, &ThemeController::applyApplicationFont);
}

void VeskAppState::applyLocale()
{
    LocalizationScope::shared().setLocale(m_locale->locale());
    syncLanguagePack(m_locale->locale());
}

void VeskAppState::start()
{
    if (m_started)
        return;
    m_started = true;
    // The app-wide switches that screens read, before the first screen is built: clean
    // mode, ghost mode, then the app lock (locked at start when it is on).
    CleanModeController::shared().initialize(m_prefs, m_display);
    GhostModeController::shared().initialize(m_prefs);
    AppLockController::shared().initialize(m_prefs);
    // "Forgot PIN" signs the active account out once the lock is reset.
    AppLockPadState::setSignOut([accounts = QPointer<AccountStore>(m_accounts), auth = QPointer<AuthManager>(m_auth)] {
        if (accounts && auth)
            accounts->startLogOutActive(auth);
    });
    // The TDLib bridge, and images and avatars over its file downloads.
    ImageFileSource::setShared(new TdFileImageSource(m_client, this));
    // The cached emoji font only; nothing is downloaded at start.
    loadEmojiFont(m_theme);
    // Sign-in starts the TDLib bridge.
    m_auth->start();
    initializeTelegramLanguage(m_prefs);
    // The photo auto-download policy, pushed at each authorization from now on.
    AutoDownloadMediaController::shared().initialize(m_prefs);
    applyLocale();
    initializeAppIcons(m_appIcons);
    recoverPendingAdd(m_accounts, m_auth);
    LaunchScreen &launch = LaunchScreen::shared();
    if (launch.isHeld())
        connect(&launch, &LaunchScreen::released, this, &VeskAppState::startLateControllers, Qt::SingleShotConnection);
    else
        startLateControllers();
}

void VeskAppState::startLateControllers()
{
    if (m_lateStarted)
        return;
    m_lateStarted = true;
    NotificationController::shared().start();
    // The Linux host has no device token, so this registers nothing there.
    PushDeviceRegistrar::shared().start();
    startProxyAutoSwitch();
    m_unread->start();
    startDesktopTray(m_accounts, m_auth, m_display, m_unread);
    // Last: the daily summary posts, for the active account.
    startDailySummary();
}

void VeskAppState::startDailySummary()
{
    TdClient *client = &m_client;
    auto *store = new DailySummaryStore(
        m_prefs, [client] { return client->activeSlot(); }, this);
    DailySummaryStore::setShared(store);
    m_dailySummary = new DailySummaryScheduler(*store, SummaryController::shared(), m_client, this);
    m_dailySummary->start();
}
