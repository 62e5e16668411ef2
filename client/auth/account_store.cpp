/*
 * Keeps the list of signed-in accounts in step with the TDLib client's slots and carries out the
 * moves between them. refresh() asks each slot's client who is signed in and replaces the rows.
 * Moves such as switching, adding or logging out settle the active slot, emit changed(), let the
 * AuthManager reload its state and end in a refresh. An unfinished add is noted in the
 * preferences, so that the next start can undo it. The store can be destroyed while a request is
 * pending, hence the QPointer checks after co_await.
 */
#include "account_store.h"

#include "account_backup_service.h"
#include "auth_manager.h"
#include "platform/account_switch.h"
#include "platform/time_limit.h"

#include "platform/clock.h"
#include "platform/preferences.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

#include <QLoggingCategory>
#include <QScopedValueRollback>

Q_LOGGING_CATEGORY(lcAccounts, "vesk.accounts")

namespace {

// Limit for one probe request; slotIsReady can spend it twice, so a silent slot may hold up the
// search for about 4 seconds.
constexpr std::chrono::seconds kProbeLimit(2);
constexpr std::chrono::seconds kLogOutLimit(8);
constexpr std::chrono::milliseconds kSlotListPoll(200);
// 25 polls of 200 ms give the client about 5 seconds to list the pending slot at startup.
constexpr int kSlotListPolls = 25;

const QString kPendingSlot = QStringLiteral("sintrel.pendingSlot");
const QString kPendingReturnSlot = QStringLiteral("sintrel.pendingReturnSlot");
const QString kActiveSlot = QStringLiteral("sintrel.activeSlot");

// Requests are made outside coroutine bodies (GCC 12 mishandles literals in them).
QJsonObject request(const char *type) { return QJsonObject{{"@type", QString::fromLatin1(type)}}; }
QJsonObject getMe() { return request("getMe"); }
QJsonObject getAuthorizationState() { return request("getAuthorizationState"); }
QJsonObject logOut() { return request("logOut"); }
QJsonObject downloadSmallPhoto(qint64 fileId)
{
    // With synchronous set, TDLib answers only once the download has ended, so the reply can
    // already carry the local path. Offset 0 and limit 0 ask for the whole file.
    return QJsonObject{{"@type", "downloadFile"}, {"file_id", fileId}, {"priority", 1}, {"offset", 0}, {"limit", 0},
                       {"synchronous", true}};
}
QString typeName(const QJsonObject &request) { return request.value(QLatin1StringView("@type")).toString(); }

std::optional<qint64> userIdOf(const QJsonObject &user) { return TdJson::integer(user, QLatin1StringView("id")); }

bool isReadyState(const QJsonObject &state) { return typeName(state) == QLatin1StringView("authorizationStateReady"); }

std::optional<QString> localPath(const QJsonObject &file)
{
    const QString path = file.value(QLatin1StringView("local")).toObject().value(QLatin1StringView("path")).toString();
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

std::optional<qint64> smallPhotoId(const QJsonObject &user)
{
    const QJsonObject small
        = user.value(QLatin1StringView("profile_photo")).toObject().value(QLatin1StringView("small")).toObject();
    return TdJson::integer(small, QLatin1StringView("id"));
}

void logLogOutFailure(int slot)
{
    qCWarning(lcAccounts).noquote() << "🔑 [Vesk] logOut not confirmed for slot" << slot
                                    << "; its local data is removed anyway";
}

void logBackupDeleteFailure(qint64 userId)
{
    qCWarning(lcAccounts).noquote() << "🔑 [Vesk] backup of user" << userId << "not deleted";
}

} // namespace

AccountStore::AccountStore(std::shared_ptr<Preferences> prefs, TdClient *client, QObject *parent)
    : QObject(parent),
      m_prefs(prefs ? std::move(prefs) : Preferences::shared()),
      m_client(client),
      m_accounts(new AccountListModel(this))
{
    m_activeSlot = static_cast<int>(m_prefs->getInt(kActiveSlot).value_or(0));
    if (const auto pending = m_prefs->getInt(kPendingSlot))
        m_pendingSlot = static_cast<int>(*pending);
    m_pendingReturnSlot = static_cast<int>(m_prefs->getInt(kPendingReturnSlot).value_or(0));
    this->client().updates().subscribe(this, {QStringLiteral("updateAuthorizationState"), QStringLiteral("updateUser")},
                                       &AccountStore::onUpdate);
    connect(&this->client(), &TdClient::unreadCountsChanged, this, &AccountStore::syncUnreadCounts);
    connect(&this->client(), &TdClient::activeSlotChanged, this, &AccountStore::followClientActiveSlot);
}

AccountStore::~AccountStore() = default;

TdClient &AccountStore::client() const { return TdClient::given(m_client); }

std::optional<QString> AccountStore::returnAccountName() const
{
    // The name is offered only while the unfinished add is the active slot, and only if the return
    // account has a row, which it lacks until a refresh has loaded it.
    if (!m_pendingSlot || *m_pendingSlot != m_activeSlot)
        return std::nullopt;
    const int row = m_accounts->indexOf(m_pendingReturnSlot);
    return row < 0 ? std::nullopt : std::optional<QString>(m_accounts->at(row).name);
}

void AccountStore::onUpdate(const QJsonObject &update)
{
    const QString type = typeName(update);
    if (type == QLatin1StringView("updateAuthorizationState")) {
        const QJsonObject state = update.value(QLatin1StringView("authorization_state")).toObject();
        // A completed sign-in is the cue to drop a restored slot that waited for it; with none
        // waiting, the call returns at once.
        if (typeName(state) == QLatin1StringView("authorizationStateReady"))
            removeReplacementSourceQuietly();
        return;
    }
    if (type != QLatin1StringView("updateUser"))
        return;
    const auto id = userIdOf(update.value(QLatin1StringView("user")).toObject());
    // TDLib sends this update for other people too, so ids that summaryForSlot hasn't recorded are
    // skipped; otherwise each contact's change would query all slots again.
    if (id && m_loggedInUserIds.contains(*id))
        refresh();
}

void AccountStore::syncUnreadCounts()
{
    if (m_accounts->isEmpty())
        return;
    bool any = false;
    // The loop walks a copy of the rows, so updateRow can change the model meanwhile. changed()
    // goes out once, however many rows differ.
    const QList<AccountSummary> rows = m_accounts->rows();
    for (AccountSummary account : rows) {
        const TdUnreadCounts counts = client().unreadCountsForSlot(account.slot);
        if (counts.chatCount == account.unreadChatCount && counts.messageCount == account.unreadMessageCount)
            continue;
        account.unreadChatCount = counts.chatCount;
        account.unreadMessageCount = counts.messageCount;
        m_accounts->updateRow(account);
        any = true;
    }
    if (any)
        emit changed();
}

void AccountStore::activeAccountChanged() { AccountSwitch::activeAccountChanged(); }

void AccountStore::persistPending()
{
    if (!m_pendingSlot) {
        m_prefs->remove(kPendingSlot);
        m_prefs->remove(kPendingReturnSlot);
        return;
    }
    m_prefs->setInt(kPendingSlot, *m_pendingSlot);
    m_prefs->setInt(kPendingReturnSlot, m_pendingReturnSlot);
}

// Forgets the add in memory and in the preferences but leaves m_pendingReturnSlot as it was,
// because cancelAddAccount still reads it afterwards.
void AccountStore::clearPending()
{
    m_pendingSlot.reset();
    persistPending();
}

void AccountStore::followClientActiveSlot()
{
    const int slot = client().activeSlot();
    // Moves started by the store itself are ignored here, as those callers set m_activeSlot and
    // emit changed() in their own order.
    if (m_settingActive || slot == m_activeSlot)
        return;
    activeAccountChanged();
    m_activeSlot = slot;
    emit changed();
    refresh();
}

// Moves both the client and the store to the slot. The guard keeps followClientActiveSlot from
// reacting to the client's signal in the middle of the move. Callers still have to emit changed()
// and have the AuthManager reload.
void AccountStore::makeActive(int slot, AuthManager *)
{
    const QScopedValueRollback guard(m_settingActive, true);
    client().setActive(slot);
    activeAccountChanged();
    m_activeSlot = slot;
}

// Returns the new slot without recording it: the caller must store it in m_activeSlot and call
// activeAccountChanged(), since followClientActiveSlot is silenced during the swap.
int AccountStore::replaceActiveWithFreshLogin()
{
    const QScopedValueRollback guard(m_settingActive, true);
    return client().replaceActiveWithFreshLoginSlot();
}

// Queries the slots one after another and sets the rows together at the end, so a partly read list
// isn't shown. A slot without a client or a summary gets no row.
QCoro::Task<> AccountStore::refresh()
{
    QPointer<AccountStore> self(this);
    // The latest refresh to start wins: an older one that ends later would bring back
    // accounts removed meanwhile.
    const int mine = ++m_refreshGeneration;
    m_activeSlot = client().activeSlot();
    QList<AccountSummary> rows;
    const QList<int> slotList = client().configuredSlots();
    for (int slot : slotList) {
        const std::optional<int> clientId = client().clientId(slot);
        if (!clientId)
            continue;
        std::optional<AccountSummary> row = co_await summaryForSlot(slot, *clientId);
        if (!self)
            co_return;
        if (row)
            rows << *row;
    }
    // If run 5 starts while run 4 is waiting, run 4 finds the counter at 5 and drops its rows,
    // whichever of them ends first.
    if (mine != m_refreshGeneration)
        co_return;
    m_accounts->setRows(rows);
    emit changed();
}

// Builds one row from getMe and the unread counts. A failed getMe gives no row, which keeps slots
// still at login out of the list; a failed photo download only leaves photoPath unset.
QCoro::Task<std::optional<AccountSummary>> AccountStore::summaryForSlot(int slot, int clientId)
{
    QPointer<AccountStore> self(this);
    QJsonObject user;
    try {
        user = co_await client().queryTo(getMe(), clientId);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    const std::optional<qint64> userId = userIdOf(user);
    if (!userId)
        co_return std::nullopt;
    // Recorded before the name check, so that a later updateUser for this id starts a refresh even
    // if the account gets no row now.
    m_loggedInUserIds.insert(*userId);
    if (m_pendingSlot && *m_pendingSlot == slot) {
        // The add is complete.
        clearPending();
    }
    AccountSummary row;
    row.slot = slot;
    row.userId = *userId;
    row.name = TDParse::userName(user);
    if (row.name.isEmpty())
        co_return std::nullopt;
    row.phone = TDParse::formatPhone(TdJson::str(user, QLatin1StringView("phone_number")));
    if (const auto fileId = smallPhotoId(user)) {
        try {
            const QJsonObject file = co_await client().queryTo(downloadSmallPhoto(*fileId), clientId);
            row.photoPath = localPath(file);
        } catch (const std::exception &) {}
        if (!self)
            co_return std::nullopt;
    }
    const TdUnreadCounts counts = client().unreadCountsForSlot(slot);
    row.unreadChatCount = counts.chatCount;
    row.unreadMessageCount = counts.messageCount;
    co_return row;
}

void AccountStore::switchTo(int slot, AuthManager *auth)
{
    if (slot == m_activeSlot)
        return;
    makeActive(slot, auth);
    emit changed();
    if (auth)
        auth->reloadAuthState();
    refresh();
}

void AccountStore::addAccount(AuthManager *auth)
{
    // Must be read before makeActive overwrites m_activeSlot with the new slot.
    m_pendingReturnSlot = m_activeSlot;
    const int slot = client().addSlot();
    m_pendingSlot = slot;
    // Stored before the switch, so that an app closed during the login finds the add again in
    // recoverPendingAddOnStartup.
    persistPending();
    makeActive(slot, auth);
    emit changed();
    if (auth)
        auth->reloadAuthState();
    refresh();
}

void AccountStore::cancelAddAccount(AuthManager *auth)
{
    if (!m_pendingSlot)
        return;
    const int p = *m_pendingSlot;
    clearPending();
    const QList<int> slotList = client().configuredSlots();
    std::optional<int> target;
    // Prefers the account the add started from, then the first other slot: with slots 0, 2 and 3,
    // pending slot 3 and a return slot 1 that no longer exists, the target is 0.
    if (m_pendingReturnSlot != p && slotList.contains(m_pendingReturnSlot))
        target = m_pendingReturnSlot;
    for (int slot : slotList) {
        if (!target && slot != p)
            target = slot;
    }
    if (!target) {
        m_activeSlot = replaceActiveWithFreshLogin();
        activeAccountChanged();
    } else {
        // Activated first, so that the slot being removed is no longer the active one.
        makeActive(*target, auth);
        client().removeSlot(p);
    }
    // The abandoned slot's number may be handed out again; nothing of it may come back.
    client().deleteSlotData(p);
    emit changed();
    if (auth)
        auth->reloadAuthState();
    refresh();
}

QCoro::Task<> AccountStore::removeAccount(int slot, AuthManager *auth)
{
    QPointer<AccountStore> self(this);
    QList<int> slotList = client().configuredSlots();
    if (!slotList.contains(slot))
        co_return;
    if (slotList.size() > 1) {
        if (slot == m_activeSlot) {
            int target = slot;
            // The first other slot is taken without a readiness probe: removing active slot 0 from
            // 0, 1, 2 leads to 1.
            for (int other : slotList) {
                if (other != slot) {
                    target = other;
                    break;
                }
            }
            makeActive(target, auth);
            if (auth)
                auth->reloadAuthState();
        }
        if (m_pendingSlot && *m_pendingSlot == slot)
            clearPending();
        client().removeSlot(slot);
        co_await client().deleteSlotData(slot);
        if (!self)
            co_return;
        emit changed();
    } else {
        // The last slot is swapped for a fresh login instead of being removed, so there is still
        // an active slot afterwards.
        if (m_pendingSlot && *m_pendingSlot == slot)
            clearPending();
        m_activeSlot = replaceActiveWithFreshLogin();
        activeAccountChanged();
        co_await client().deleteSlotData(slot);
        if (!self)
            co_return;
        emit changed();
        if (auth)
            auth->reloadAuthState();
    }
    co_await refresh();
}

// A loaded row answers at once; otherwise getMe is asked with a limit, so that a silent slot
// doesn't block the log-out. With nullopt, logOutAccount skips the backup.
QCoro::Task<std::optional<qint64>> AccountStore::userIdOfSlot(int slot)
{
    if (const int row = m_accounts->indexOf(slot); row >= 0)
        co_return m_accounts->at(row).userId;
    const std::optional<int> clientId = client().clientId(slot);
    if (!clientId)
        co_return std::nullopt;
    try {
        const QJsonObject user
            = co_await awaitWithin(client().queryTo(getMe(), *clientId), kProbeLimit, typeName(getMe()));
        co_return userIdOf(user);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

// Works in a fixed order: look up the user id while the account can still supply it, move to
// another ready account, send logOut, then drop the slot, its data and the backup. The removal
// goes ahead even when logOut fails; only the return value tells the difference.
QCoro::Task<bool> AccountStore::logOutAccount(int slot, AuthManager *auth)
{
    QPointer<AccountStore> self(this);
    const std::optional<qint64> userId = co_await userIdOfSlot(slot);
    if (!self || !client().configuredSlots().contains(slot))
        co_return false;
    const std::optional<int> clientId = client().clientId(slot);
    // Kept in a local because makeActive below changes m_activeSlot before the later branches need
    // the answer.
    const bool wasActive = slot == m_activeSlot;
    std::optional<int> next;
    if (wasActive) {
        next = co_await nextReadySlotAfter(slot);
        if (!self)
            co_return false;
    }
    if (wasActive && next) {
        // The switch comes before the request, so the wait of up to 8 seconds for logOut is spent
        // on the next account.
        makeActive(*next, auth);
        if (m_pendingSlot && *m_pendingSlot == slot)
            clearPending();
        emit changed();
        if (auth)
            auth->reloadAuthState();
    }
    bool confirmed = false;
    if (clientId) {
        try {
            co_await awaitWithin(client().queryTo(logOut(), *clientId), kLogOutLimit, typeName(logOut()));
            confirmed = true;
        } catch (const std::exception &) {
            logLogOutFailure(slot);
        }
        if (!self)
            co_return false;
    }
    if (m_pendingSlot && *m_pendingSlot == slot)
        clearPending();
    if (wasActive && !next) {
        // No other slot was ready, so the leaving one is replaced by a fresh login.
        m_activeSlot = replaceActiveWithFreshLogin();
        activeAccountChanged();
        emit changed();
        if (auth)
            auth->reloadAuthState();
    } else if (client().configuredSlots().contains(slot)) {
        client().removeSlot(slot);
    }
    co_await client().deleteSlotData(slot);
    if (!self)
        co_return confirmed;
    if (userId)
        co_await deleteBackupOf(*userId);
    if (!self)
        co_return confirmed;
    co_await refresh();
    co_return confirmed;
}

QCoro::Task<bool> AccountStore::logOutActive(AuthManager *auth) { return logOutAccount(m_activeSlot, auth); }

void AccountStore::startLogOutActive(AuthManager *auth) { logOutActive(auth); }

// A failed deletion is logged and swallowed, so that logOutAccount still reaches its refresh.
QCoro::Task<> AccountStore::deleteBackupOf(qint64 userId)
{
    AccountBackupService &backup = m_backup ? *m_backup : AccountBackupService::shared();
    try {
        co_await backup.deleteAccountId(QString::number(userId));
    } catch (const std::exception &) {
        logBackupDeleteFailure(userId);
    }
}

// Asks for the authorization state first. Any answer but ready, or a failure, falls through to
// getMe, whose success also counts as signed in.
QCoro::Task<bool> AccountStore::slotIsReady(int slot)
{
    const std::optional<int> clientId = client().clientId(slot);
    if (!clientId)
        co_return false;
    try {
        const QJsonObject state = co_await awaitWithin(client().queryTo(getAuthorizationState(), *clientId),
                                                       kProbeLimit, typeName(getAuthorizationState()));
        if (isReadyState(state))
            co_return true;
    } catch (const std::exception &) {}
    try {
        co_await awaitWithin(client().queryTo(getMe(), *clientId), kProbeLimit, typeName(getMe()));
        co_return true;
    } catch (const std::exception &) {
        co_return false;
    }
}

QCoro::Task<std::optional<int>> AccountStore::nextReadySlotAfter(int slot)
{
    QPointer<AccountStore> self(this);
    const QList<int> slotList = client().configuredSlots();
    if (slotList.size() < 2)
        co_return std::nullopt;
    QList<int> candidates;
    const qsizetype at = slotList.indexOf(slot);
    if (at < 0) {
        candidates = slotList;
    } else {
        // The search starts behind the given slot and wraps around: with slots 0, 1, 2, 3 and slot
        // 1 given, mid(2) yields 2, 3 and mid(0, 1) yields 0, so the order is 2, 3, 0.
        candidates = slotList.mid(at + 1);
        candidates += slotList.mid(0, at);
    }
    for (int candidate : std::as_const(candidates)) {
        if (candidate == slot)
            continue;
        const bool ready = co_await slotIsReady(candidate);
        if (!self)
            co_return std::nullopt;
        if (ready)
            co_return candidate;
    }
    co_return std::nullopt;
}

// Undoes an add left unfinished by an earlier run and returns to a ready account, the noted return
// slot first. If the pending slot turns out to be signed in, only the note is cleared.
QCoro::Task<> AccountStore::recoverPendingAddOnStartup(AuthManager *auth)
{
    QPointer<AccountStore> self(this);
    if (!m_pendingSlot)
        co_return;
    const int p = *m_pendingSlot;
    for (int i = 0; i < kSlotListPolls && !client().configuredSlots().contains(p); ++i) {
        co_await Clock::shared().sleep(kSlotListPoll);
        if (!self)
            co_return;
    }
    // Much can change during the wait: if the add has ended, the slot never appeared or another
    // account is active, there is nothing to undo.
    if (m_pendingSlot != p || !client().configuredSlots().contains(p) || client().activeSlot() != p)
        co_return;
    const bool pendingReady = co_await slotIsReady(p);
    if (!self)
        co_return;
    if (pendingReady) {
        clearPending();
        co_return;
    }
    std::optional<int> candidate;
    if (m_pendingReturnSlot != p && client().configuredSlots().contains(m_pendingReturnSlot)) {
        const bool returnReady = co_await slotIsReady(m_pendingReturnSlot);
        if (!self)
            co_return;
        if (returnReady)
            candidate = m_pendingReturnSlot;
    }
    if (!candidate) {
        candidate = co_await nextReadySlotAfter(p);
        if (!self)
            co_return;
    }
    // Without a ready account to go to, the login stays active and the note is kept for the next
    // start.
    if (!candidate || *candidate == p)
        co_return;
    clearPending();
    makeActive(*candidate, auth);
    client().removeSlot(p);
    co_await client().deleteSlotData(p);
    if (!self)
        co_return;
    emit changed();
    if (auth)
        auth->reloadAuthState();
    co_await refresh();
}

// Returns true when the login is still at code, password or registration after
// preparePhoneReentry; the session is then kept. At the phone step it returns false and replaces
// nothing. At other steps, or without an AuthManager, it moves to a fresh login slot and also
// returns false.
bool AccountStore::resetActiveLoginToPhone(AuthManager *auth)
{
    if (auth)
        auth->preparePhoneReentry();
    const AuthManager::AuthStep step = auth ? auth->step() : AuthManager::AuthInitializing;
    if (step == AuthManager::AuthWaitCode || step == AuthManager::AuthWaitPassword
        || step == AuthManager::AuthWaitRegistration)
        return true;
    if (step == AuthManager::AuthWaitPhoneNumber)
        return false;
    const int old = m_activeSlot;
    m_activeSlot = replaceActiveWithFreshLogin();
    if (m_pendingSlot && *m_pendingSlot == old) {
        // The add moves along with its slot: if pending slot 2 is replaced by slot 3, the note
        // becomes 3. The return slot stays, so the add can still be cancelled.
        m_pendingSlot = m_activeSlot;
        persistPending();
    }
    activeAccountChanged();
    emit changed();
    if (auth)
        auth->reloadAuthState();
    client().deleteSlotData(old);
    refresh();
    return false;
}

QCoro::Task<TdFreshSessionResult> AccountStore::createFreshSessionFromRestoredSlot(int slot, AuthManager *auth)
{
    QPointer<AccountStore> self(this);
    // The manager may be destroyed during the awaits; the guarded pointer then reads as null.
    QPointer<AuthManager> authPtr(auth);
    const TdFreshSessionResult result = co_await client().createFreshSessionFromSlot(slot);
    if (!self)
        co_return result;
    activeAccountChanged();
    m_activeSlot = result.slot;
    m_replacementSlot = result.slot;
    m_replacementSourceSlot = slot;
    // Code, password or registration may still be due on the new slot; the restored one
    // stays until then.
    if (!result.needsInteractiveLogin)
        co_await removePendingSessionReplacementSource();
    if (!self)
        co_return result;
    emit changed();
    if (authPtr)
        authPtr->reloadAuthState();
    co_await refresh();
    co_return result;
}

// Deletes the restored slot once the new session has taken over. It returns early when no slot is
// noted, another call is already at work, or the restored slot is still active.
QCoro::Task<> AccountStore::removePendingSessionReplacementSource()
{
    if (!m_replacementSourceSlot || m_removingReplacementSource)
        co_return;
    const int source = *m_replacementSourceSlot;
    if (m_activeSlot == source)
        co_return;
    if (!client().configuredSlots().contains(source)) {
        m_replacementSourceSlot.reset();
        m_replacementSlot.reset();
        co_return;
    }
    QPointer<AccountStore> self(this);
    // Stays set across the awaits, because a ready update arriving meanwhile calls this method
    // again.
    m_removingReplacementSource = true;
    try {
        client().removeSlot(source);
        co_await client().deleteSlotData(source);
        if (!self)
            co_return;
        m_replacementSourceSlot.reset();
        m_replacementSlot.reset();
        co_await refresh();
    } catch (...) {
        // Left set, the flag would block later attempts.
        if (self)
            m_removingReplacementSource = false;
        throw;
    }
    if (self)
        m_removingReplacementSource = false;
}

// onUpdate starts this without awaiting it, so a std::exception would reach no caller; it is
// logged here instead.
QCoro::Task<> AccountStore::removeReplacementSourceQuietly()
{
    try {
        co_await removePendingSessionReplacementSource();
    } catch (const std::exception &e) {
        qCWarning(lcAccounts) << "restored slot not removed:" << e.what();
    }
}
