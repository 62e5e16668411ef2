#include "send_requests.h"

#include "tdlib/json_helpers.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace SendRequests {

namespace {

struct Range {
    qint64 start = 0;
    qint64 end = 0;
    bool overlaps(const Range &other) const { return start < other.end && other.start < end; }
};

Range rangeOf(const QJsonObject &entity)
{
    const qint64 offset = TdJson::integer(entity, "offset"_L1).value_or(0);
    const qint64 length = TdJson::integer(entity, "length"_L1).value_or(0);
    return {offset, offset + length};
}

QList<Range> rangesOf(const QJsonArray &entities)
{
    QList<Range> out;
    for (const QJsonValue &v : entities)
        out.append(rangeOf(v.toObject()));
    return out;
}

bool free(const QList<Range> &taken, const Range &range)
{
    return std::none_of(taken.cbegin(), taken.cend(), [&](const Range &r) { return r.overlaps(range); });
}

QJsonObject entity(qint64 offset, qint64 length, QJsonObject type)
{
    return {{u"@type"_s, u"textEntity"_s}, {u"offset"_s, offset}, {u"length"_s, length}, {u"type"_s, type}};
}

QJsonObject localFile(const QString &path) { return {{u"@type"_s, u"inputFileLocal"_s}, {u"path"_s, path}}; }

} // namespace

bool isDiceEmoji(const QString &text)
{
    static const QStringList dice{u"\U0001F3B2"_s, u"\U0001F3AF"_s, u"\U0001F3C0"_s,
                                  u"\u26BD"_s,     u"\U0001F3B3"_s, u"\U0001F3B0"_s};
    return dice.contains(text);
}

QJsonArray sanitizedEntities(const QString &text, const QJsonArray &entities)
{
    QJsonArray out;
    const qint64 size = text.size();
    for (const QJsonValue &v : entities) {
        QJsonObject e = v.toObject();
        const std::optional<qint64> offset = TdJson::integer(e, "offset"_L1);
        const std::optional<qint64> length = TdJson::integer(e, "length"_L1);
        const QJsonObject type = e.value("type"_L1).toObject();
        if (!offset || !length || *offset < 0 || *offset >= size || *length < 1 || type.isEmpty())
            continue;
        const qint64 end = *offset + std::min(*length, size - *offset);
        // A custom emoji id may pass 2^53: only its decimal text is exact.
        if (type.value("@type"_L1).toString() == u"textEntityTypeCustomEmoji") {
            const QJsonValue id = type.value("custom_emoji_id"_L1);
            if (!id.isString() || id.toString().toULongLong() == 0)
                continue;
        }
        e.insert(u"@type"_s, u"textEntity"_s);
        e.insert(u"offset"_s, *offset);
        e.insert(u"length"_s, end - *offset);
        out.append(e);
    }
    return out;
}

QJsonObject formattedText(const QString &text, const QJsonArray &entities)
{
    QJsonObject out{{u"@type"_s, u"formattedText"_s}, {u"text"_s, text}};
    if (!entities.isEmpty())
        out.insert(u"entities"_s, entities);
    return out;
}

QJsonArray mentionEntities(const QString &text, const QJsonArray &entities, const QList<DraftMention> &mentions)
{
    QList<Range> taken = rangesOf(entities);
    QJsonArray out;
    for (const DraftMention &mention : mentions) {
        if (mention.text.isEmpty())
            continue;
        qsizetype from = 0;
        while (true) {
            const qsizetype at = text.indexOf(mention.text, from);
            if (at < 0)
                break;
            const Range range{at, at + mention.text.size()};
            if (free(taken, range)) {
                out.append(entity(at, mention.text.size(),
                                  {{u"@type"_s, u"textEntityTypeMentionName"_s}, {u"user_id"_s, mention.userId}}));
                taken.append(range);
                break;
            }
            from = range.end;
        }
    }
    return out;
}

QJsonArray missingUsernameMentions(const QString &text, const QJsonArray &entities)
{
    static const QRegularExpression pattern(u"(?<![\\w@])@[A-Za-z0-9_]{4,32}"_s,
                                            QRegularExpression::UseUnicodePropertiesOption);
    QList<Range> taken = rangesOf(entities);
    QJsonArray out;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const Range range{m.capturedStart(), m.capturedEnd()};
        if (!free(taken, range))
            continue;
        out.append(entity(range.start, range.end - range.start, {{u"@type"_s, u"textEntityTypeMention"_s}}));
        taken.append(range);
    }
    return out;
}

QJsonArray mergeFree(QJsonArray base, const QJsonArray &extra)
{
    QList<Range> taken = rangesOf(base);
    for (const QJsonValue &v : extra) {
        const Range range = rangeOf(v.toObject());
        if (range.end <= range.start || !free(taken, range))
            continue;
        base.append(v);
        taken.append(range);
    }
    return base;
}

QJsonObject textContent(const QString &text, const QJsonArray &entities)
{
    return {{u"@type"_s, u"inputMessageText"_s}, {u"text"_s, formattedText(text, entities)}};
}

QJsonObject diceContent(const QString &emoji) { return {{u"@type"_s, u"inputMessageDice"_s}, {u"emoji"_s, emoji}}; }

QJsonObject voiceContent(const QString &path, int durationSeconds, const QByteArray &waveform)
{
    QJsonObject content{{u"@type"_s, u"inputMessageVoiceNote"_s}, {u"voice_note"_s, localFile(path)}, {u"duration"_s, durationSeconds}};
    // TDLib takes bytes as base64 text.
    if (!waveform.isEmpty())
        content.insert(u"waveform"_s, QString::fromLatin1(waveform.toBase64()));
    return content;
}

QJsonObject audioContent(const QString &path)
{
    return {{u"@type"_s, u"inputMessageAudio"_s},
            {u"audio"_s, QJsonObject{{u"@type"_s, u"inputAudio"_s},
                                     {u"audio"_s, localFile(path)},
                                     {u"duration"_s, 0},
                                     {u"title"_s, QString()},
                                     {u"performer"_s, QString()}}}};
}

QJsonObject audioFromFileContent(qint64 fileId, qint64 durationSeconds, const QString &title, const QString &performer)
{
    return {{u"@type"_s, u"inputMessageAudio"_s},
            {u"audio"_s, QJsonObject{{u"@type"_s, u"inputAudio"_s},
                                     {u"audio"_s, QJsonObject{{u"@type"_s, u"inputFileId"_s}, {u"id"_s, fileId}}},
                                     {u"duration"_s, durationSeconds},
                                     {u"title"_s, title},
                                     {u"performer"_s, performer}}}};
}

QJsonObject stickerContent(qint64 fileId, const std::optional<QString> &remoteId, qint64 width, qint64 height,
                           const QString &emoji)
{
    const QJsonObject file = remoteId && !remoteId->isEmpty()
                                 ? QJsonObject{{u"@type"_s, u"inputFileRemote"_s}, {u"id"_s, *remoteId}}
                                 : QJsonObject{{u"@type"_s, u"inputFileId"_s}, {u"id"_s, fileId}};
    return {{u"@type"_s, u"inputMessageSticker"_s}, {u"sticker"_s, file}, {u"width"_s, width},
            {u"height"_s, height}, {u"emoji"_s, emoji}};
}

std::optional<QJsonObject> pollContent(const QString &question, const QStringList &options)
{
    const QString q = question.trimmed();
    QJsonArray kept;
    for (const QString &option : options) {
        const QString text = option.trimmed();
        if (!text.isEmpty())
            kept.append(QJsonObject{{u"@type"_s, u"inputPollOption"_s}, {u"text"_s, formattedText(text)}});
    }
    if (q.isEmpty() || kept.size() < 2)
        return std::nullopt;
    // The service refuses a poll with two equal options.
    QStringList seen;
    for (const QJsonValue &v : std::as_const(kept)) {
        const QString text = v[u"text"_s][u"text"_s].toString();
        if (seen.contains(text))
            return std::nullopt;
        seen.append(text);
    }
    return QJsonObject{{u"@type"_s, u"inputMessagePoll"_s},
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
        if (!text.isEmpty())
            kept.append(QJsonObject{{u"@type"_s, u"inputChecklistTask"_s},
                                    {u"id"_s, kept.size() + 1},
                                    {u"text"_s, formattedText(text)}});
    }
    if (t.isEmpty() || kept.isEmpty())
        return std::nullopt;
    return QJsonObject{{u"@type"_s, u"inputMessageChecklist"_s},
                       {u"checklist"_s, QJsonObject{{u"@type"_s, u"inputChecklist"_s},
                                                    {u"title"_s, formattedText(t)},
                                                    {u"tasks"_s, kept},
                                                    {u"others_can_add_tasks"_s, false},
                                                    {u"others_can_mark_tasks_as_done"_s, true}}}};
}

QJsonObject locationContent(double latitude, double longitude)
{
    return {{u"@type"_s, u"inputMessageLocation"_s},
            {u"location"_s, QJsonObject{{u"@type"_s, u"location"_s},
                                        {u"latitude"_s, latitude},
                                        {u"longitude"_s, longitude},
                                        {u"horizontal_accuracy"_s, 0}}}};
}

QJsonObject mediaContent(LocalMediaKind kind, const QString &path, const std::optional<QJsonObject> &caption)
{
    QJsonObject content;
    switch (kind) {
    case LocalMediaKind::photo:
        content = {{u"@type"_s, u"inputMessagePhoto"_s},
                   {u"photo"_s, QJsonObject{{u"@type"_s, u"inputPhoto"_s}, {u"photo"_s, localFile(path)}}}};
        break;
    case LocalMediaKind::video:
        content = {{u"@type"_s, u"inputMessageVideo"_s},
                   {u"video"_s, QJsonObject{{u"@type"_s, u"inputVideo"_s},
                                            {u"video"_s, localFile(path)},
                                            {u"supports_streaming"_s, true}}}};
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
    if (caption)
        content.insert(u"caption"_s, *caption);
    return content;
}

std::optional<QJsonObject> sendOptions(qint64 stars, std::optional<qint64> scheduleDate)
{
    if (stars <= 0 && !scheduleDate)
        return std::nullopt;
    QJsonObject options{{u"@type"_s, u"messageSendOptions"_s}};
    if (stars > 0)
        options.insert(u"paid_message_star_count"_s, stars);
    if (scheduleDate)
        options.insert(u"scheduling_state"_s,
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
    if (*senderId < 1)
        return QJsonObject{{u"@type"_s, u"messageSenderChat"_s}, {u"chat_id"_s, *senderId}};
    return QJsonObject{{u"@type"_s, u"messageSenderUser"_s}, {u"user_id"_s, *senderId}};
}

} // namespace SendRequests
