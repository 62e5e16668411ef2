#pragma once

#include "td_file_ref.h"

#include <QString>
#include <optional>

// One person in the contact, search and picker lists.
struct Contact {
    qint64 userId = 0;
    QString name;
    std::optional<QString> editableUsername;
    QString statusText;
    std::optional<TdFileRef> photo;
    bool isOnline = false;
};
