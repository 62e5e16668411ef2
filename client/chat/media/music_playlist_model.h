#pragma once

#include "components/keyed_list_model.h"

#include <QQmlEngine>

// One row of the music queue sheet.
struct MusicPlaylistRow {
    // The music file id; the row's key.
    qint64 fileId = 0;
    QString title;
    // Performer and duration, joined by " · ".
    QString subtitle;
    bool current = false;
    bool playing = false;
};

// The playlist as the queue sheet lists it, in the user's order.
class MusicPlaylistModel : public KeyedListModel<MusicPlaylistRow, qint64> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the music player")
public:
    enum Role { FileIdRole = Qt::UserRole + 1, TitleRole, SubtitleRole, CurrentRole, PlayingRole };
    Q_ENUM(Role)

    using KeyedListModel::KeyedListModel;

protected:
    const QList<Field> &fields() const override;
    qint64 keyOf(const MusicPlaylistRow &row) const override { return row.fileId; }
};
