/*
 * Builds the JSON objects that make up a TDLib send request, each marked with its "@type". The
 * content builders describe what is sent; sendOptions, replyTo and messageSender give the parts
 * that go around it. Nothing is kept between calls, so they can be called in any order. Builders
 * that return an optional answer nullopt when there is nothing valid or nothing needed to add, and
 * the caller has to test for that.
 */
#include "send_requests.h"

#include "tdlib/json_helpers.h"

using namespace Qt::StringLiterals;

namespace SendRequests {

namespace {

// Names a file by its path on this device; whether it exists is not checked here.
QJsonObject localFile(const QString &path) { return {{u"@type"_s, u"inputFileLocal"_s}, {u"path"_s, path}}; }

} // namespace

bool isDiceEmoji(const QString &text)
{
    static const QStringList dice{u"\U0001F3B2"_s, u"\U0001F3AF"_s, u"\U0001F3C0"_s,
                                  u"\u26BD"_s,     u"\U0001F3B3"_s, u"\U0001F3B0"_s};
    // The whole text has to equal one emoji: a trailing space, two dice in a row, or U+26BD
    // followed by the variation selector U+FE0F do not match.
    return dice.contains(text);
}

// Entity offsets count into this very text, so the text must not be trimmed or changed after the
// entities were made.
QJsonObject textContent(const QString &text, const QJsonArray &entities)
{
    return {{u"@type"_s, u"inputMessageText"_s}, {u"text"_s, formattedText(text, entities)}};
}

QJsonObject diceContent(const QString &emoji) { return {{u"@type"_s, u"inputMessageDice"_s}, {u"emoji"_s, emoji}}; }

QJsonObject voiceContent(const QString &path, int durationSeconds)
{
    return {
        {u"@type"_s, u"inputMessageVoiceNote"_s}, {u"voice_note"_s, localFile(path)}, {u"duration"_s, durationSeconds}};
}

QJsonObject audioContent(const QString &path)
{
    // Only the path is known here, so the duration goes out as 0 and the title and performer as
    // empty strings.
    return {{u"@type"_s, u"inputMessageAudio"_s},
            {u"audio"_s,
             QJsonObject{{u"@type"_s, u"inputAudio"_s},
                         {u"audio"_s, localFile(path)},
                         {u"duration"_s, 0},
                         {u"title"_s, QString()},
                         {u"performer"_s, QString()}}}};
}

// For audio that TDLib already has: it is named by file id, and its details come from the caller.
QJsonObject audioFromFileContent(qint64 fileId, qint64 durationSeconds, const QString &title, const QString &performer)
{
    return {{u"@type"_s, u"inputMessageAudio"_s},
            {u"audio"_s,
             QJsonObject{{u"@type"_s, u"inputAudio"_s},
                         {u"audio"_s, QJsonObject{{u"@type"_s, u"inputFileId"_s}, {u"id"_s, fileId}}},
                         {u"duration"_s, durationSeconds},
                         {u"title"_s, title},
                         {u"performer"_s, performer}}}};
}

QJsonObject stickerContent(qint64 fileId, const std::optional<QString> &remoteId, qint64 width, qint64 height,
                           const QString &emoji)
{
    // A remote id is preferred because a TDLib file id holds only within the running instance. An
    // empty remote id counts as none, and then fileId has to be valid.
    const QJsonObject file = remoteId && !remoteId->isEmpty()
        ? QJsonObject{{u"@type"_s, u"inputFileRemote"_s}, {u"id"_s, *remoteId}}
        : QJsonObject{{u"@type"_s, u"inputFileId"_s}, {u"id"_s, fileId}};
    return {{u"@type"_s, u"inputMessageSticker"_s},
            {u"sticker"_s, file},
            {u"width"_s, width},
            {u"height"_s, height},
            {u"emoji"_s, emoji}};
}

std::optional<QJsonObject> pollContent(const QString &question, const QStringList &options)
{
    // Texts are trimmed before any check, so the checks see what would be sent. "Tea", " " and
    // "Milk " leave two options, while "Tea" and "Tea " are refused as equal.
    const QString q = question.trimmed();
    QJsonArray kept;
    for (const QString &option : options) {
        const QString text = option.trimmed();
        if (!text.isEmpty())
            kept.append(QJsonObject{{u"@type"_s, u"inputPollOption"_s}, {u"text"_s, formattedText(text)}});
    }
    // Counted after blank options are dropped: three options of which two are blank make no poll.
    if (q.isEmpty() || kept.size() < 2)
        return std::nullopt;
    // The service refuses a poll with two equal options.
    QStringList seen;
    for (const QJsonValue &v : std::as_const(kept)) {
        // Reads the text back out of the object that formattedText made. If its "text" key
        // changed, options would read as empty and the second would pass for a duplicate.
        const QString text = v[u"text"_s][u"text"_s].toString();
        // The comparison is case-sensitive, so "Yes" and "yes" may stand together.
        if (seen.contains(text))
            return std::nullopt;
        seen.append(text);
    }
    return QJsonObject{
        {u"@type"_s, u"inputMessagePoll"_s},
        {u"question"_s, formattedText(q)},
        {u"options"_s, kept},
        // Left out, TDLib makes the poll public, which channels refuse.
        {u"is_anonymous"_s, true},
        {u"allows_multiple_answers"_s, false},
        {u"type"_s, QJsonObject{{u"@type"_s, u"inputPollTypeRegular"_s}, {u"allow_adding_options"_s, false}}}};
}

std::optional<QJsonObject> checklistContent(const QString &title, const QStringList &tasks)
{
    const QString t = title.trimmed();
    QJsonArray kept;
    for (const QString &task : tasks) {
        const QString text = task.trimmed();
        // Ids number the kept tasks from 1 without gaps: "milk", "" and "eggs" give milk 1 and
        // eggs 2.
        if (!text.isEmpty())
            kept.append(QJsonObject{
                {u"@type"_s, u"inputChecklistTask"_s}, {u"id"_s, kept.size() + 1}, {u"text"_s, formattedText(text)}});
    }
    // One task is enough, and equal tasks are allowed, unlike poll options.
    if (t.isEmpty() || kept.isEmpty())
        return std::nullopt;
    return QJsonObject{{u"@type"_s, u"inputMessageChecklist"_s},
                       {u"checklist"_s,
                        QJsonObject{{u"@type"_s, u"inputChecklist"_s},
                                    {u"title"_s, formattedText(t)},
                                    {u"tasks"_s, kept},
                                    {u"others_can_add_tasks"_s, false},
                                    {u"others_can_mark_tasks_as_done"_s, true}}}};
}

QJsonObject locationContent(double latitude, double longitude)
{
    return {{u"@type"_s, u"inputMessageLocation"_s},
            {u"location"_s,
             QJsonObject{{u"@type"_s, u"location"_s},
                         {u"latitude"_s, latitude},
                         {u"longitude"_s, longitude},
                         {u"horizontal_accuracy"_s, 0}}}};
}

QJsonObject mediaContent(LocalMediaKind kind, const QString &path, const std::optional<QJsonObject> &caption)
{
    QJsonObject content;
    // There is no default case: a new media kind needs its own, or the content would go out
    // without an "@type".
    switch (kind) {
    case LocalMediaKind::photo:
        content = {{u"@type"_s, u"inputMessagePhoto"_s},
                   {u"photo"_s, QJsonObject{{u"@type"_s, u"inputPhoto"_s}, {u"photo"_s, localFile(path)}}}};
        break;
    case LocalMediaKind::video:
        content
            = {{u"@type"_s, u"inputMessageVideo"_s},
               {u"video"_s,
                QJsonObject{
                    {u"@type"_s, u"inputVideo"_s}, {u"video"_s, localFile(path)}, {u"supports_streaming"_s, true}}}};
        break;
    case LocalMediaKind::animation:
        content = {{u"@type"_s, u"inputMessageAnimation"_s},
                   {u"animation"_s, QJsonObject{{u"@type"_s, u"inputAnimation"_s}, {u"animation"_s, localFile(path)}}}};
        break;
    case LocalMediaKind::document:
        content = {{u"@type"_s, u"inputMessageDocument"_s},
                   {u"document"_s, QJsonObject{{u"@type"_s, u"inputDocument"_s}, {u"document"_s, localFile(path)}}}};
        break;
    }
    // Inserted after the switch, because each case replaces the whole object. The key is the same
    // for all four kinds, and without a caption it is left out.
    if (caption)
        content.insert(u"caption"_s, *caption);
    return content;
}

std::optional<QJsonObject> sendOptions(qint64 stars, std::optional<qint64> scheduleDate)
{
    // Zero or negative stars mean no price. Stars 0 with a date gives only the scheduling state,
    // and 15 stars without a date only the star count.
    if (stars <= 0 && !scheduleDate)
        return std::nullopt;
    QJsonObject options{{u"@type"_s, u"messageSendOptions"_s}};
    if (stars > 0)
        options.insert(u"paid_message_star_count"_s, stars);
    // Only the presence of a date is tested, so a date of 0 would count as set.
    if (scheduleDate)
        options.insert(
            u"scheduling_state"_s,
            QJsonObject{{u"@type"_s, u"messageSchedulingStateSendAtDate"_s}, {u"send_date"_s, *scheduleDate}});
    return options;
}

QJsonObject replyTo(qint64 messageId)
{
    return {{u"@type"_s, u"inputMessageReplyToMessage"_s}, {u"message_id"_s, messageId}};
}

std::optional<QJsonObject> messageSender(std::optional<qint64> senderId)
{
    if (!senderId)
        return std::nullopt;
    // Groups and channels have negative chat ids in TDLib: -100 becomes a chat sender, 42 a user
    // sender. 0 falls on the chat side.
    if (*senderId < 1)
        return QJsonObject{{u"@type"_s, u"messageSenderChat"_s}, {u"chat_id"_s, *senderId}};
    return QJsonObject{{u"@type"_s, u"messageSenderUser"_s}, {u"user_id"_s, *senderId}};
}

} // namespace SendRequests
