/*
 * Ties each role of the playlist model to its QML name and to a getter on the row.
 */
#include "music_playlist_model.h"

const QList<MusicPlaylistModel::Field> &MusicPlaylistModel::fields() const
{
    // Built on the first call and shared by all models, so the returned reference stays valid.
    static const QList<Field> list{
        {FileIdRole, "fileId", [](const MusicPlaylistRow &r) { return QVariant(r.fileId); }},
        {TitleRole, "title", [](const MusicPlaylistRow &r) { return QVariant(r.title); }},
        {SubtitleRole, "subtitle", [](const MusicPlaylistRow &r) { return QVariant(r.subtitle); }},
        {CurrentRole, "current", [](const MusicPlaylistRow &r) { return QVariant(r.current); }},
        {PlayingRole, "playing", [](const MusicPlaylistRow &r) { return QVariant(r.playing); }},
    };
    return list;
}
