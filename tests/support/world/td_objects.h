#pragma once

// Small makers of TDLib objects as TDLib sends them. They set the fields that matter; the
// world completes every other required field with TDLib's zero value when it loads.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace td {

QJsonObject obj(const char *type, QJsonObject fields = {});
QString int64(qint64 value); // int64 values travel as strings

struct Entity {
    int offset = 0;
    int length = 0;
    QJsonObject type; // a textEntityType* object
};
QJsonObject formattedText(const QString &text, const QList<Entity> &entities = {});
QJsonObject entityType(const char *type, QJsonObject fields = {});

QJsonObject senderUser(qint64 userId);
QJsonObject senderChat(qint64 chatId);
QJsonObject chatListMain();
QJsonObject chatListArchive();
QJsonObject chatListFolder(int folderId);
QJsonObject position(const QJsonObject &list, qint64 order, bool pinned, bool sponsored = false);

// A file record; a downloaded one points at its local path.
QJsonObject file(int id, qint64 size, const QString &localPath, bool downloaded);

// Message contents of the kinds the message parser reads.
QJsonObject textContent(const QJsonObject &formatted);
QJsonObject photoContent(const QJsonObject &photoFile, const QJsonObject &thumbFile, int width, int height,
                         const QJsonObject &caption = {});
QJsonObject videoContent(const QJsonObject &videoFile, const QJsonObject &thumbFile, int duration, int width,
                         int height, const QJsonObject &caption = {});
QJsonObject voiceNoteContent(const QJsonObject &voiceFile, int duration);
// A music file; coverFile: the album cover thumbnail, or an empty object for none.
QJsonObject audioContent(const QJsonObject &audioFile, const QJsonObject &coverFile, int duration, const QString &title,
                         const QString &performer);
QJsonObject documentContent(const QJsonObject &documentFile, const QString &fileName, const QString &mimeType,
                            const QJsonObject &caption = {});
// format: the class of the sticker's format ("stickerFormatWebp", "stickerFormatTgs", ...).
QJsonObject stickerContent(qint64 stickerId, qint64 setId, const QJsonObject &stickerFile, const QString &emoji,
                           const char *format = "stickerFormatWebp");
QJsonObject pollContent(qint64 pollId, const QString &question, const QStringList &options, const QList<int> &votes);
QJsonObject locationContent(double latitude, double longitude);
QJsonObject serviceContent(const char *type, QJsonObject fields = {});

QJsonObject userStatus(bool online, int now);
QJsonObject notificationSettings(bool muted);
QJsonObject optionValue(const QJsonValue &value);

} // namespace td
