/*
 * Loads the signed-in user and the saved-messages chat for the drawer panel and passes account
 * actions on to the account store. onAppear subscribes to user updates and starts getMe; both
 * paths feed applyUser, which replaces m_user and emits userChanged, so the getters only read the
 * stored state. Removing or logging out an account first waits for a confirmation. Coroutines that
 * touch the model after a wait check a QPointer to it first, since the panel may close meanwhile.
 */
#include "profile_view_model.h"

#include "settings/app_lock_controller.h"

#include "auth/account_store.h"
#include "components/client_context.h"
#include "l10n/app_strings.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"

#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcProfilePanel, "vesk.profile.panel")

using namespace Qt::StringLiterals;

namespace {
// A function-local static, built on first use and shared by all instances; while it is empty,
// decoyActive asks the app lock.
std::function<bool()> &decoyReader()
{
    static std::function<bool()> reader;
    return reader;
}
} // namespace

ProfileViewModel::ProfileViewModel(QObject *parent) : ProfileViewModel(nullptr, parent) {}

// showsAccounts and subtitle notify through userChanged, so that signal is emitted although the
// user itself has not changed.
ProfileViewModel::ProfileViewModel(TdClient *client, QObject *parent) : QObject(parent), m_client(client)
{
    // The accounts card and the phone line follow the app lock's decoy state.
    connect(&AppLockController::shared(), &AppLockController::changed, this, &ProfileViewModel::userChanged);
}

// The update subscription ends with the model, its context.
ProfileViewModel::~ProfileViewModel() = default;

// Passing an empty function brings back the app lock's state. Nothing is emitted here, so bindings
// see the new reader only at the next userChanged.
void ProfileViewModel::setDecoyReader(std::function<bool()> reader) { decoyReader() = std::move(reader); }

bool ProfileViewModel::decoyActive()
{
    return decoyReader() ? decoyReader()() : AppLockController::shared().decoyActive();
}

TdClient &ProfileViewModel::client() const { return TdClient::given(m_client ? m_client : ClientContext::of(this)); }

QString ProfileViewModel::name() const { return m_user ? m_user->name : AppStrings::t(u"contactsLoading"_s); }

QString ProfileViewModel::avatarName() const { return m_user ? m_user->name : AppStrings::t(u"chatMeLabel"_s); }

QByteArray ProfileViewModel::photoMiniThumbnail() const
{
    return m_user && m_user->photo ? m_user->photo->miniThumb.value_or(QByteArray()) : QByteArray();
}

QString ProfileViewModel::subtitle() const
{
    if (!m_user)
        return {};
    // The username comes first and shows even while phones are hidden; only the phone fallback
    // depends on hidePhone and the decoy state.
    const QString username = m_user->editableUsername.value_or(QString());
    if (!username.isEmpty())
        return u'@' + username;
    if (m_hidePhone || decoyActive())
        return {};
    return m_user->phone;
}

int ProfileViewModel::statusMark() const
{
    if (!m_user)
        return NoMark;
    // A custom emoji status wins over the premium mark, so a premium user with a status gets
    // EmojiStatusMark.
    if (m_user->emojiStatusId != 0)
        return EmojiStatusMark;
    return m_user->isPremium ? PremiumMark : NoMark;
}

// Before the chat is loaded the user's id stands in, because in TDLib a private chat has the same
// id as its user.
qint64 ProfileViewModel::savedChatId() const { return m_savedChatId.value_or(userId()); }

void ProfileViewModel::setHidePhone(bool hide)
{
    if (hide == m_hidePhone)
        return;
    m_hidePhone = hide;
    emit userChanged();
}

void ProfileViewModel::setAccountStore(AccountStore *store)
{
    if (store == m_store)
        return;
    m_store = store;
    emit accountsChanged();
}

void ProfileViewModel::setAuth(AuthManager *auth)
{
    if (auth == m_auth)
        return;
    m_auth = auth;
    emit accountsChanged();
}

void ProfileViewModel::setPage(QQuickItem *page)
{
    if (page == m_pagePrompts.page())
        return;
    m_pagePrompts.setPage(page);
    emit accountsChanged();
}

void ProfileViewModel::onAppear()
{
    if (m_started)
        return;
    m_started = true;
    client().updates().subscribe(this, {"updateUser"}, [this](const QJsonObject &update) { onUpdate(update); });
    getMe();
}

void ProfileViewModel::onUpdate(const QJsonObject &update)
{
    // Updates that arrive before the getMe answer are dropped, as there is no id yet to compare
    // them with.
    if (!m_user)
        return;
    const QJsonObject user = update.value("user"_L1).toObject();
    // A missing id gives an empty optional, which equals no number, so such an update is ignored.
    if (TdJson::integer(user, "id"_L1) == m_user->userId)
        applyUser(user);
}

void ProfileViewModel::applyUser(const QJsonObject &user)
{
    m_user = CurrentUser::fromUser(user, m_user ? m_user->userId : 0);
    emit userChanged();
}

QCoro::Task<> ProfileViewModel::getMe()
{
    QPointer<ProfileViewModel> self(this);
    try {
        TdClient &td = client();
        QJsonObject request{{"@type", "getMe"}};
        const QJsonObject me = co_await td.query(request);
        if (!self)
            co_return;
        applyUser(me);
        const qint64 id = m_user ? m_user->userId : TdJson::integer(me, "id"_L1).value_or(0);
        QJsonObject chatRequest{{"@type", "createPrivateChat"}, {"user_id", id}, {"force", false}};
        const QJsonObject chat = co_await td.query(chatRequest);
        if (!self)
            co_return;
        // savedChatId also notifies through userChanged, hence a second emit after the one in
        // applyUser.
        m_savedChatId = TdJson::integer(chat, "id"_L1).value_or(id);
        emit userChanged();
    } catch (const std::exception &e) {
        // The panel keeps what it has; nothing is shown.
        qCInfo(lcProfilePanel) << "own profile load stopped:" << e.what();
    }
}

void ProfileViewModel::refreshAccounts()
{
    if (m_store)
        m_store->refresh();
}

void ProfileViewModel::switchAccount(int slot)
{
    if (m_store && m_auth)
        m_store->switchTo(slot, m_auth);
}

void ProfileViewModel::addAccount()
{
    if (m_store && m_auth)
        m_store->addAccount(m_auth);
}

QString ProfileViewModel::labelOfSlot(int slot) const
{
    if (!m_store)
        return {};
    for (const AccountSummary &account : m_store->accounts()) {
        if (account.slot == slot)
            return accountLabel(account.name, account.phone);
    }
    return {};
}

// The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
// handle.
void ProfileViewModel::confirmRemoveAccount(int slot) { askThenAct(slot, AccountAction::Remove); }

void ProfileViewModel::confirmLogOutAccount(int slot) { askThenAct(slot, AccountAction::LogOut); }

QCoro::Task<> ProfileViewModel::askThenAct(int slot, AccountAction action)
{
    QPointer<ProfileViewModel> self(this);
    const bool logOut = action == AccountAction::LogOut;
    ConfirmDialogOptions options;
    // The label is read before the dialog opens; a slot the store does not list leaves it empty.
    options.message = AppStrings::t(logOut ? u"profileLogOutAccountConfirm"_s : u"profileRemoveAccountConfirm"_s,
                                    {{u"value1"_s, labelOfSlot(slot)}});
    options.confirmText = logOut ? u"settingsLogOut"_s : u"chatInfoRemove"_s;
    options.destructive = true;
    const QString title = logOut ? u"profileLogOutAccount"_s : u"profileRemoveAccount"_s;
    const bool yes = co_await prompts().confirm(title, options);
    // self is tested first because the members are gone with the model. Store and auth are tested
    // only now, as either may have vanished while the dialog was open.
    if (!self || !yes || !m_store || !m_auth)
        co_return;
    // No member is read after the waits below, so self needs no second check.
    QPointer<AccountStore> store = m_store;
    if (logOut)
        co_await store->logOutAccount(slot, m_auth);
    else
        co_await store->removeAccount(slot, m_auth);
}

QString ProfileViewModel::badgeText(int count)
{
    if (count < 1)
        return {};
    return count >= 100 ? u"99+"_s : QString::number(count);
}

QString ProfileViewModel::accountLabel(const QString &name, const QString &phone)
{
    if (phone.isEmpty())
        return name;
    return name + u"（"_s + phone + u"）"_s;
}

bool ProfileViewModel::usesSplit(double width, double height)
{
    // 800x600 splits; 800x599 is too low, and 700x700 fails because the width must exceed the
    // height.
    return width > height && std::min(width, height) >= 600;
}
