#pragma once

#include "platform/app_errors.h"

#include <QString>

// What a session string holds besides its key: the data-centre id, API id and user id.
// The authorization key itself is never kept here.
struct TdSessionStringInfo {
    int byteLength = 0;
    int dcId = 0;
    qint64 apiId = 0;
    qint64 userId = 0;
};

// A session that cannot be restored or minted; the message is its text.
class TdSessionRestoreException : public AppError {
public:
    using AppError::AppError;
};

// A freshly minted session in a new slot.
struct TdFreshSessionResult {
    int slot = 0;
    // The new session still waits for a code, a password or a registration.
    bool needsInteractiveLogin = false;
};
