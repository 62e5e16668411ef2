#pragma once

#include "td_file_ref.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// The signed-in user as the own-profile screen shows it.
struct CurrentUser {
    qint64 userId = 0;
    QString name;
    QString phone;
    std::optional<QString> editableUsername;
    std::optional<TdFileRef> photo;
    qint64 emojiStatusId = 0;
    bool isPremium = false;

    // From a TDLib "user" object (getMe or updateUser); userId keeps previousUserId when
    // the object has no "id".
    static CurrentUser fromUser(const QJsonObject &user, qint64 previousUserId = 0);
};
