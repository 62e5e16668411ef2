#pragma once

#include "td_entity_cache.h"
#include "td_file_ref.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <optional>

// A user as TDLib last described it, read once when it arrives.
struct TdUser {
    qint64 id = 0;
    QString firstName;
    QString lastName;
    // The display name (first and last name, or "Deleted Account").
    QString name;
    std::optional<QString> username;
    QString phone;
    std::optional<TdFileRef> photo;
    qint64 accentColorId = -1;
    // The custom emoji of the emoji status; 0 for none.
    qint64 emojiStatusId = 0;
    bool isPremium = false;
    bool isContact = false;
    bool isBot = false;
    bool hasMainWebApp = false;
    bool isDeleted = false;
    // The whole "user" object, its "status" kept current.
    QJsonObject object;

    // From a TDLib "user"; nothing without an id.
    static std::optional<TdUser> from(const QJsonObject &user);
    // The custom emoji of a user's emoji status (the type's, or an older TDLib's own); 0 for none.
    static qint64 emojiStatusIdOf(const QJsonObject &user);
};

// The account's users: fed by updateUser and updateUserStatus, asked of TDLib on a miss.
class UserStore : public QObject {
    Q_OBJECT
public:
    using Query = TdEntityCache<TdUser>::Query;

    explicit UserStore(Query query, QObject *parent = nullptr);

    const TdUser *find(qint64 userId) const { return m_cache.find(userId); }
    // The user; on a miss one "getUser" for every caller waiting on that id. Nothing when
    // TDLib does not know the user.
    QCoro::Task<std::optional<TdUser>> user(qint64 userId);

    // updateUser and the answer to getUser.
    void ingestUser(const QJsonObject &user);
    // updateUserStatus.
    void ingestStatus(const QJsonObject &update);

signals:
    // The user's record is new or changed as a whole.
    void userChanged(qint64 userId);
    // Only the online status changed.
    void userStatusChanged(qint64 userId);

private:
    Query m_query;
    TdEntityCache<TdUser> m_cache;
};
