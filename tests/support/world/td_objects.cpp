/*
 * Builds the JSON objects that TDLib would send, as plain values with no shared state. The
 * functions nest: obj stamps the type name on a set of fields, small parts such as formattedText
 * and file are made with it, and the message contents are put together from those parts. Callers
 * therefore create files and texts first and pass them in. Ids that TDLib declares as 64-bit go
 * out as strings through int64, while chat and user ids stay JSON numbers.
 */
#include "td_objects.h"

namespace td {

// Takes the fields by value, so the caller's object is left unchanged. "@type" is inserted last
// and so replaces a field of that name, should the caller have passed one.
QJsonObject obj(const char *type, QJsonObject fields)
{
    fields.insert(QStringLiteral("@type"), QString::fromLatin1(type));
    return fields;
}

// A JSON number read as a double is exact only up to 2^53, about 9.007e15, so an id like
// 5368324170671202286 would lose its last digits. TDLib writes such fields as decimal strings for
// that reason.
QString int64(qint64 value) { return QString::number(value); }

QJsonObject formattedText(const QString &text, const QList<Entity> &entities)
{
    // Entities keep the order given and are not checked against the text. Offsets and lengths
    // count UTF-16 units, as QString does, so an emoji outside the basic plane takes two. With no
    // entities the field is an empty array and is not left out.
    QJsonArray list;
    for (const Entity &e : entities)
        list.append(obj("textEntity", {{"offset", e.offset}, {"length", e.length}, {"type", e.type}}));
    return obj("formattedText", {{"text", text}, {"entities", list}});
}

// The extra fields serve types that carry data, such as custom_emoji_id for a custom emoji; bold
// or mention need none.
QJsonObject entityType(const char *type, QJsonObject fields) { return obj(type, std::move(fields)); }

QJsonObject senderUser(qint64 userId) { return obj("messageSenderUser", {{"user_id", userId}}); }
QJsonObject senderChat(qint64 chatId) { return obj("messageSenderChat", {{"chat_id", chatId}}); }
QJsonObject chatListMain() { return obj("chatListMain"); }
QJsonObject chatListArchive() { return obj("chatListArchive"); }
QJsonObject chatListFolder(int folderId) { return obj("chatListFolder", {{"chat_folder_id", folderId}}); }

// The order is a 64-bit value and so goes out as a string; readers have to compare it as a number,
// since "9" sorts after "10" as text.
QJsonObject position(const QJsonObject &list, qint64 order, bool pinned, bool sponsored)
{
    QJsonObject p = obj("chatPosition", {{"list", list}, {"order", int64(order)}, {"is_pinned", pinned}});
    // For an ordinary chat the key is absent, not null, so a reader can tell a sponsored chat by
    // the presence of "source".
    if (sponsored)
        p.insert(QStringLiteral("source"), obj("chatSourceMtprotoProxy"));
    return p;
}

// The downloaded flag drives the path, the completed flag and both sizes together, so they cannot
// disagree: a file of 1000 bytes reports either 1000 bytes with its path, or 0 bytes with an empty
// path. localPath is ignored when downloaded is false.
QJsonObject file(int id, qint64 size, const QString &localPath, bool downloaded)
{
    const QJsonObject local = obj("localFile",
                                  {{"path", downloaded ? localPath : QString()},
                                   {"can_be_downloaded", true},
                                   {"can_be_deleted", downloaded},
                                   {"is_downloading_active", false},
                                   {"is_downloading_completed", downloaded},
                                   {"download_offset", 0},
                                   {"downloaded_prefix_size", downloaded ? size : 0},
                                   {"downloaded_size", downloaded ? size : 0}});
    // The remote side is complete in either case. Both remote ids derive from the local id, as in
    // "remote-7" and "unique-7", so two files need different ids to count as different.
    const QJsonObject remote = obj("remoteFile",
                                   {{"id", QStringLiteral("remote-%1").arg(id)},
                                    {"unique_id", QStringLiteral("unique-%1").arg(id)},
                                    {"is_uploading_active", false},
                                    {"is_uploading_completed", true},
                                    {"uploaded_size", size}});
    return obj("file", {{"id", id}, {"size", size}, {"expected_size", size}, {"local", local}, {"remote", remote}});
}

QJsonObject textContent(const QJsonObject &formatted) { return obj("messageText", {{"text", formatted}}); }

namespace {
QJsonObject thumbnail(const QJsonObject &f, int width, int height)
{
    return obj("thumbnail",
               {{"format", obj("thumbnailFormatJpeg")}, {"width", width}, {"height", height}, {"file", f}});
}
// An empty object stands for "no caption" and becomes a formattedText with empty text, so readers
// find the same shape in each case.
QJsonObject captionOrEmpty(const QJsonObject &caption) { return caption.isEmpty() ? formattedText({}) : caption; }
} // namespace

QJsonObject photoContent(const QJsonObject &photoFile, const QJsonObject &thumbFile, int width, int height,
                         const QJsonObject &caption)
{
    // Smaller size first, at a quarter of each side by integer division: 1280 by 960 gives 320 by
    // 240. A side below 4 would come out as 0.
    const QJsonArray sizes{
        obj("photoSize", {{"type", "m"}, {"photo", thumbFile}, {"width", width / 4}, {"height", height / 4}}),
        obj("photoSize", {{"type", "x"}, {"photo", photoFile}, {"width", width}, {"height", height}})};
    return obj(
        "messagePhoto",
        {{"photo", obj("photo", {{"has_stickers", false}, {"sizes", sizes}})}, {"caption", captionOrEmpty(caption)}});
}

QJsonObject videoContent(const QJsonObject &videoFile, const QJsonObject &thumbFile, int duration, int width,
                         int height, const QJsonObject &caption)
{
    const QJsonObject video = obj("video",
                                  {{"duration", duration},
                                   {"width", width},
                                   {"height", height},
                                   {"file_name", "clip.mp4"},
                                   {"mime_type", "video/mp4"},
                                   {"supports_streaming", true},
                                   {"thumbnail", thumbnail(thumbFile, width / 4, height / 4)},
                                   {"video", videoFile}});
    return obj("messageVideo", {{"video", video}, {"caption", captionOrEmpty(caption)}});
}

// The waveform is the same for each note, whatever its duration. It is text because TDLib's JSON
// carries bytes as base64.
QJsonObject voiceNoteContent(const QJsonObject &voiceFile, int duration)
{
    const QJsonObject voice = obj("voiceNote",
                                  {{"duration", duration},
                                   {"waveform", QStringLiteral("AAAfHx8fAAA=")},
                                   {"mime_type", "audio/ogg"},
                                   {"voice", voiceFile}});
    return obj("messageVoiceNote", {{"voice_note", voice}, {"caption", formattedText({})}, {"is_listened", false}});
}

QJsonObject audioContent(const QJsonObject &audioFile, const QJsonObject &coverFile, int duration, const QString &title,
                         const QString &performer)
{
    QJsonObject audio = obj("audio",
                            {{"duration", duration},
                             {"title", title},
                             {"performer", performer},
                             {"file_name", title + QStringLiteral(".ogg")},
                             {"mime_type", "audio/ogg"},
                             {"external_album_covers", QJsonArray()},
                             {"audio", audioFile}});
    // A track without a cover lacks the key altogether. The file name is made from the title, so
    // "Night Drive" gives "Night Drive.ogg".
    if (!coverFile.isEmpty())
        audio.insert(QStringLiteral("album_cover_thumbnail"), thumbnail(coverFile, 90, 90));
    return obj("messageAudio", {{"audio", audio}, {"caption", formattedText({})}});
}

QJsonObject documentContent(const QJsonObject &documentFile, const QString &fileName, const QString &mimeType,
                            const QJsonObject &caption)
{
    const QJsonObject document
        = obj("document", {{"file_name", fileName}, {"mime_type", mimeType}, {"document", documentFile}});
    return obj("messageDocument", {{"document", document}, {"caption", captionOrEmpty(caption)}});
}

// The format is the name of a TDLib type and is wrapped as an object of its own. Both ids are
// 64-bit and go out as strings.
QJsonObject stickerContent(qint64 stickerId, qint64 setId, const QJsonObject &stickerFile, const QString &emoji,
                           const char *format)
{
    const QJsonObject sticker = obj("sticker",
                                    {{"id", int64(stickerId)},
                                     {"set_id", int64(setId)},
                                     {"width", 128},
                                     {"height", 128},
                                     {"emoji", emoji},
                                     {"format", obj(format)},
                                     {"full_type", obj("stickerFullTypeRegular")},
                                     {"sticker", stickerFile}});
    return obj("messageSticker", {{"sticker", sticker}, {"is_premium", false}});
}

QJsonObject pollContent(qint64 pollId, const QString &question, const QStringList &options, const QList<int> &votes)
{
    QJsonArray list;
    int total = 0;
    // The total has to be known before the options are built, because the percentages divide by
    // it. It sums the whole votes list, so entries beyond the last option would still count.
    for (int v : votes)
        total += v;
    for (qsizetype i = 0; i < options.size(); ++i) {
        // value(i) gives 0 past the end of the list, so options without a vote entry get no votes.
        const int count = votes.value(i);
        // Percentages round down: 3 and 5 of 8 give 37 and 62. With no votes the test on total
        // avoids a division by zero and gives 0.
        list.append(obj("pollOption",
                        {{"id", QString::number(i)},
                         {"text", formattedText(options.at(i))},
                         {"voter_count", count},
                         {"vote_percentage", total ? count * 100 / total : 0}}));
    }
    const QJsonObject poll = obj("poll",
                                 {{"id", int64(pollId)},
                                  {"question", formattedText(question)},
                                  {"options", list},
                                  {"total_voter_count", total},
                                  {"can_see_results", true},
                                  {"is_anonymous", true},
                                  {"type", obj("pollTypeRegular")}});
    return obj("messagePoll", {{"poll", poll}, {"description", formattedText({})}});
}

QJsonObject locationContent(double latitude, double longitude)
{
    return obj("messageLocation",
               {{"location",
                 obj("location", {{"latitude", latitude}, {"longitude", longitude}, {"horizontal_accuracy", 0.0}})}});
}

QJsonObject serviceContent(const char *type, QJsonObject fields) { return obj(type, std::move(fields)); }

// Times are relative to now: an online status runs out 300 seconds later, and an offline user was
// last seen an hour before.
QJsonObject userStatus(bool online, int now)
{
    return online ? obj("userStatusOnline", {{"expires", now + 300}})
                  : obj("userStatusOffline", {{"was_online", now - 3600}});
}

// A muted chat needs both fields: with use_default_mute_for left true, its own mute_for would not
// apply. 2147483647 is the largest 32-bit int, which amounts to muted for good.
QJsonObject notificationSettings(bool muted)
{
    return obj("chatNotificationSettings",
               {{"use_default_mute_for", !muted},
                {"mute_for", muted ? 2147483647 : 0},
                {"use_default_sound", true},
                {"use_default_show_preview", true},
                {"show_preview", true}});
}

QJsonObject optionValue(const QJsonValue &value)
{
    if (value.isBool())
        return obj("optionValueBoolean", {{"value", value}});
    // QJsonValue reports integers as doubles too, so whole numbers come this way. The cast cuts
    // off a fraction, turning 2.7 into 2, and the value goes out as a string like other 64-bit
    // fields.
    if (value.isDouble())
        return obj("optionValueInteger", {{"value", int64(static_cast<qint64>(value.toDouble()))}});
    if (value.isString())
        return obj("optionValueString", {{"value", value}});
    // Null, undefined, arrays and objects end here, as TDLib has no option type for them.
    return obj("optionValueEmpty");
}

} // namespace td
