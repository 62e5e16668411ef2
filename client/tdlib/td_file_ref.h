#pragma once

#include <QByteArray>
#include <memory>
#include <optional>

// A TDLib file as the app refers to it.
struct TdFileRef {
    // TDLib file id; 0 for a record that carries only a minithumbnail.
    qint64 id = 0;
    // Decoded minithumbnail (a tiny JPEG) shown while the file is missing.
    std::optional<QByteArray> miniThumb;
    // A smaller file shown first; never the same file id as id.
    std::shared_ptr<const TdFileRef> thumbnail;

    bool operator==(const TdFileRef &other) const
    {
        if (id != other.id || miniThumb != other.miniThumb)
            return false;
        if (!thumbnail || !other.thumbnail)
            return !thumbnail && !other.thumbnail;
        return *thumbnail == *other.thumbnail;
    }
};
