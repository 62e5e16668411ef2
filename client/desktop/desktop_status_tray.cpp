/*
 * Keeps the desktop host's tray menu in step with the accounts, unread counts and language, and
 * carries out account switches chosen there. start() registers the host's call handler and
 * connects the change signals to push(), which rebuilds the complete state in updateArguments()
 * and hands it to sendUpdate(). In the other direction handleHostCall() checks a request before it
 * reaches the account store. Both directions use the same method channel.
 */
#include "desktop_status_tray.h"

#include "auth/account_store.h"
#include "auth/auth_manager.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "platform/method_channel.h"
#include "platform/platform_exception.h"
#include "settings/telegram_language_controller.h"
#include "theme/display_settings.h"
#include "unread_badge_model.h"

#include <QLoggingCategory>
#include <QVariantList>
#include <algorithm>
#include <limits>

Q_LOGGING_CATEGORY(lcDesktopTray, "vesk.desktop.tray")

namespace {

// A slot as the host sends it: a whole number of an integer type, nothing else.
std::optional<int> integerSlot(const QVariant &value)
{
    // The type is checked first because toLongLong() would also convert strings, doubles and
    // booleans.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: {
        bool ok = false;
        const qlonglong slot = value.toLongLong(&ok);
        // Without the range check a 64-bit 4294967296 would be cut down to slot 0, which could be
        // a real account.
        if (ok && slot >= std::numeric_limits<int>::min() && slot <= std::numeric_limits<int>::max())
            return int(slot);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

DesktopStatusTray &DesktopStatusTray::shared()
{
    // The static is only a pointer and the object is not deleted, so it is not torn down with the
    // other statics at exit.
    static DesktopStatusTray *instance = new DesktopStatusTray;
    return *instance;
}

DesktopStatusTray::DesktopStatusTray(QObject *parent) : QObject(parent) {}

QCoro::Task<> DesktopStatusTray::start(AccountStore *accounts, AuthManager *auth, DisplaySettings *display,
                                       UnreadBadgeModel *unread)
{
    if (m_started)
        co_return;
    // Set before the first suspension, so a second start() returns even while the first still
    // waits for the accounts. The objects of the first call stay in use.
    m_started = true;
    m_accounts = accounts;
    m_auth = auth;
    m_display = display;
    m_unread = unread;
    QPointer<DesktopStatusTray> self(this);
    // The channel may keep the handler longer than the tray lives, so it captures the QPointer
    // instead of this. The host gets an empty answer whatever the call was.
    MethodChannel(kChannel).setMethodCallHandler([self](MethodCall call) -> QCoro::Task<QVariant> {
        if (self)
            self->handleHostCall(call);
        co_return QVariant();
    });
    // The signals are connected before the refresh below, so a change that happens while it is
    // awaited is pushed as well.
    if (accounts)
        connect(accounts, &AccountStore::changed, this, &DesktopStatusTray::push);
    if (display)
        connect(display, &DisplaySettings::unreadBadgeModeChanged, this, &DesktopStatusTray::push);
    connect(&TelegramLanguageController::shared(), &TelegramLanguageController::changed, this,
            &DesktopStatusTray::push);
    connect(&LocalizationScope::shared(), &LocalizationScope::localizationsChanged, this, &DesktopStatusTray::push);
    if (unread)
        connect(unread, &UnreadBadgeModel::changed, this, &DesktopStatusTray::push);
    if (accounts) {
        try {
            co_await accounts->refresh();
        } catch (const std::exception &e) {
            // A failed refresh does not end the start: the accounts already known are still sent.
            qCWarning(lcDesktopTray) << "accounts not refreshed:" << e.what();
        }
    }
    if (!self)
        co_return;
    co_await sendUpdate(updateArguments());
}

QVariantMap DesktopStatusTray::updateArguments() const
{
    // An empty map means there is no state to describe yet, and push() sends nothing for it.
    if (!m_accounts || !m_display || !m_unread)
        return {};
    const bool countChats = m_display->unreadBadgeMode() == UnreadBadgeMode::Chats;
    const AppLocalizations strings = LocalizationScope::shared().localizations();
    QVariantList accounts;
    for (const AccountSummary &account : m_accounts->accounts()) {
        // Each account counts in the same unit as the total below. One with 12 unread messages in
        // 3 chats shows 3 when the badge counts chats and 12 otherwise, or 0 when counts are
        // hidden. A missing photo is sent as a null value, so the key is still there.
        accounts << QVariantMap{
            {QStringLiteral("slot"), account.slot},
            {QStringLiteral("name"), account.name},
            {QStringLiteral("avatarPath"), account.photoPath ? QVariant(*account.photoPath) : QVariant()},
            {QStringLiteral("active"), account.slot == m_accounts->activeSlot()},
            {QStringLiteral("unreadCount"),
             m_unread->hidesCounts() ? 0
                 : countChats        ? account.unreadChatCount
                                     : account.unreadMessageCount},
        };
    }
    return {
        {QStringLiteral("unreadCount"), m_unread->badgeCount(countChats)},
        {QStringLiteral("openLabel"), strings.t(QStringLiteral("trayOpenVesk"))},
        {QStringLiteral("quitLabel"), strings.t(QStringLiteral("trayQuit"))},
        {QStringLiteral("accounts"), accounts},
    };
}

void DesktopStatusTray::push()
{
    const QVariantMap arguments = updateArguments();
    // The task is not awaited. QCoro starts it at once, and sendUpdate() handles its own
    // exceptions, so none is lost with the dropped task.
    if (!arguments.isEmpty())
        sendUpdate(arguments);
}

// The map is taken by value because the coroutine outlives the push() that started it. A failed
// call is only logged; since each update carries the full state, the next change makes up for it.
QCoro::Task<> DesktopStatusTray::sendUpdate(QVariantMap arguments)
{
    try {
        co_await MethodChannel(kChannel).invokeMethod(QStringLiteral("update"), arguments);
    } catch (const std::exception &e) {
        qCWarning(lcDesktopTray).noquote() << "[Vesk] desktop tray update failed: " + QString::fromUtf8(e.what());
    }
}

QVariant DesktopStatusTray::handleHostCall(const MethodCall &call)
{
    if (call.method != QStringLiteral("switchAccount"))
        return {}; // "showApp", "quitApp": the host does its own part.
    // toMap() would turn another type into an empty map, and the mistake would then be logged as a
    // missing slot.
    if (call.arguments.metaType().id() != QMetaType::QVariantMap) {
        qCWarning(lcDesktopTray) << "switchAccount ignored: the argument is not a map";
        return {};
    }
    const QVariantMap arguments = call.arguments.toMap();
    const std::optional<int> slot = integerSlot(arguments.value(QStringLiteral("slot")));
    if (!slot) {
        qCWarning(lcDesktopTray) << "switchAccount ignored: the slot is missing or not an integer";
        return {};
    }
    if (!m_accounts || !m_auth)
        return {};
    const QList<AccountSummary> &accounts = m_accounts->accounts();
    // The host's menu shows the last update it received, so the chosen account may have gone
    // since. Only a slot in the current list is passed on to switchTo().
    const bool known = std::any_of(accounts.begin(), accounts.end(),
                                   [&](const AccountSummary &account) { return account.slot == *slot; });
    if (!known) {
        qCWarning(lcDesktopTray) << "switchAccount ignored: no signed-in account in slot" << *slot;
        return {};
    }
    // No update is sent from here; the tray follows once the account store emits changed.
    m_accounts->switchTo(*slot, m_auth);
    return {};
}
