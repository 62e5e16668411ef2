#pragma once

#include "auth/account_store.h"
#include "auth/auth_manager.h"
#include "components/screen_prompts.h"
#include "tdlib/current_user.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class TdClient;

// The own-profile panel of the side drawer: the signed-in user (loaded with "getMe" and
// followed through "updateUser"), the saved-messages chat, and the account actions with
// their confirmations. The account list itself is the account store's.
class ProfileViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The signed-in user is known.
    Q_PROPERTY(bool hasUser READ hasUser NOTIFY userChanged)
    Q_PROPERTY(qint64 userId READ userId NOTIFY userChanged)
    // The name line: the user's name, or the loading text while none is known.
    Q_PROPERTY(QString name READ name NOTIFY userChanged)
    // The name the avatar's initials come from.
    Q_PROPERTY(QString avatarName READ avatarName NOTIFY userChanged)
    Q_PROPERTY(qint64 photoFileId READ photoFileId NOTIFY userChanged)
    Q_PROPERTY(QByteArray photoMiniThumbnail READ photoMiniThumbnail NOTIFY userChanged)
    // "@username", else the phone unless phones are hidden; empty hides the line.
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY userChanged)
    // The mark after the name (a StatusMark value).
    Q_PROPERTY(int statusMark READ statusMark NOTIFY userChanged)
    // The status as decimal text, empty for none: exact in QML.
    Q_PROPERTY(QString emojiStatusKey READ emojiStatusKey NOTIFY userChanged)
    Q_PROPERTY(bool isPremium READ isPremium NOTIFY userChanged)
    // The chat the saved-messages row opens: the saved chat, else the user's id, else 0.
    Q_PROPERTY(qint64 savedChatId READ savedChatId NOTIFY userChanged)
    // Phone numbers are hidden in the panel (the display setting).
    Q_PROPERTY(bool hidePhone READ hidePhone WRITE setHidePhone NOTIFY userChanged)
    // The accounts card shows; off while the app lock's decoy state is on.
    Q_PROPERTY(bool showsAccounts READ showsAccounts NOTIFY userChanged)
    // Where the account actions go.
    Q_PROPERTY(AccountStore *accountStore READ accountStore WRITE setAccountStore NOTIFY accountsChanged)
    Q_PROPERTY(AuthManager *auth READ auth WRITE setAuth NOTIFY accountsChanged)
    // The item whose window shows the confirmations.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY accountsChanged)

public:
    enum StatusMark { NoMark, EmojiStatusMark, PremiumMark };
    Q_ENUM(StatusMark)

    explicit ProfileViewModel(QObject *parent = nullptr);
    // client: nullptr for the client of the engine that made it.
    explicit ProfileViewModel(TdClient *client, QObject *parent = nullptr);
    ~ProfileViewModel() override;

    // The decoy state's reader; the app lock's unless set.
    static void setDecoyReader(std::function<bool()> reader);
    static bool decoyActive();

    // Test seam: the prompts (the page's own unless set). Not owned.
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }

    const std::optional<CurrentUser> &user() const { return m_user; }
    bool hasUser() const { return m_user.has_value(); }
    qint64 userId() const { return m_user ? m_user->userId : 0; }
    QString name() const;
    QString avatarName() const;
    qint64 photoFileId() const { return m_user && m_user->photo ? m_user->photo->id : 0; }
    QByteArray photoMiniThumbnail() const;
    QString subtitle() const;
    int statusMark() const;
    qint64 emojiStatusId() const { return m_user ? m_user->emojiStatusId : 0; }
    QString emojiStatusKey() const { return emojiStatusId() ? QString::number(emojiStatusId()) : QString(); }
    bool isPremium() const { return m_user && m_user->isPremium; }
    qint64 savedChatId() const;
    bool hidePhone() const { return m_hidePhone; }
    void setHidePhone(bool hide);
    bool showsAccounts() const { return !decoyActive(); }
    AccountStore *accountStore() const { return m_store; }
    void setAccountStore(AccountStore *store);
    AuthManager *auth() const { return m_auth; }
    void setAuth(AuthManager *auth);
    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);

    // Loads the user once and follows its updates from then on.
    Q_INVOKABLE void onAppear();
    // Rebuilds the account list (once the panel is shown).
    Q_INVOKABLE void refreshAccounts();
    Q_INVOKABLE void switchAccount(int slot);
    Q_INVOKABLE void addAccount();
    // Ask first; act only on a yes while the panel is still there.
    Q_INVOKABLE void confirmRemoveAccount(int slot);
    Q_INVOKABLE void confirmLogOutAccount(int slot);

    // A row's count badge: empty for none, "99+" from 100 on.
    Q_INVOKABLE static QString badgeText(int count);
    // An account in the confirmations: the name, with the phone in full-width parentheses.
    Q_INVOKABLE static QString accountLabel(const QString &name, const QString &phone);
    // Module screens go to the split detail pane on a window wider than high whose shorter
    // side is at least 600 pixels.
    Q_INVOKABLE static bool usesSplit(double width, double height);

signals:
    void userChanged();
    void accountsChanged();

private:
    TdClient &client() const;
    QCoro::Task<> getMe();
    void applyUser(const QJsonObject &user);
    void onUpdate(const QJsonObject &update);
    QString labelOfSlot(int slot) const;
    enum class AccountAction { Remove, LogOut };
    QCoro::Task<> askThenAct(int slot, AccountAction action);
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }

    TdClient *m_client = nullptr;
    std::optional<CurrentUser> m_user;
    std::optional<qint64> m_savedChatId;
    bool m_started = false;
    bool m_hidePhone = false;
    QPointer<AccountStore> m_store;
    QPointer<AuthManager> m_auth;
    ScreenPrompts *m_prompts = nullptr;
    PagePrompts m_pagePrompts;
};
