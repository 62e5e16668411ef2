/*
 * Builds read-later items from chat messages and converts them to and from their stored JSON.
 * fromJson sorts an element into item, skipped or malformed, and hands out a result only for the
 * first. Writing joins the text by hand, because QJsonObject would sort the keys. Previews are
 * stored shortened and unlocalized; a bare content type becomes a label only when shown.
 */
#include "read_later_item.h"

#include "tdlib/chat_message.h"
#include "tdlib/td_parse.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A number truncated to an integer; nullopt for another type or a value out of range.
std::optional<qint64> integerOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = std::trunc(value.toDouble());
    // The bound lies just under 2^53, up to which a double holds integers exactly, and it keeps
    // the cast below within qint64. Fractions are dropped toward zero: 12.7 reads as 12 and -12.7
    // as -12.
    if (!std::isfinite(d) || std::abs(d) > 9.0e15)
        return std::nullopt;
    return static_cast<qint64>(d);
}

QByteArray quoted(const QString &text)
{
    // A one-element array gives JSON's escaping of the text.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Removes the array's brackets: the text Hello gives ["Hello"], 9 bytes, of which the 7 from
    // index 1 are kept, quotes included.
    return array.mid(1, array.size() - 2);
}

} // namespace

QString ReadLaterItem::keyOf(qint64 chatId, qint64 messageId)
{
    return QString::number(chatId) + u':' + QString::number(messageId);
}

QString ReadLaterItem::previewOf(const QString &text, const std::optional<QString> &contentType)
{
    QString preview = text.trimmed();
    // A message without text is represented by its type, for example [messagePhoto]; with neither,
    // the preview is empty.
    if (preview.isEmpty() && contentType && !contentType->isEmpty())
        preview = u'[' + *contentType + u']';
    if (preview.size() > kPreviewLimit) {
        // A cut never leaves half of a surrogate pair behind.
        const qsizetype keep = preview.at(kPreviewLimit - 1).isHighSurrogate() ? kPreviewLimit - 1 : kPreviewLimit;
        preview = preview.left(keep) + QChar(0x2026);
    }
    return preview;
}

QString ReadLaterItem::shownPreview(const QString &preview)
{
    // Anchored at both ends, so a preview that merely contains a bracketed type, such as
    // "[messagePhoto] hello", is returned unchanged.
    static const QRegularExpression bareType(u"^\\[(message[A-Za-z]+)\\]$"_s);
    const QRegularExpressionMatch match = bareType.match(preview);
    if (!match.hasMatch())
        return preview;
    const QString label = TDParse::messageText(QJsonObject{{u"@type"_s, match.captured(1)}});
    return label.isEmpty() ? preview : label;
}

ReadLaterItem ReadLaterItem::fromMessage(qint64 chatId, const QString &chatTitle, const ChatMessage &message,
                                         qint64 nowMs)
{
    ReadLaterItem item;
    item.chatId = chatId;
    item.messageId = message.id;
    item.chatTitle = chatTitle;
    item.preview = previewOf(message.text, message.contentType);
    item.date = message.date;
    item.addedAt = nowMs;
    return item;
}

ReadLaterItem::Reading ReadLaterItem::fromJson(const QJsonValue &value, ReadLaterItem *out)
{
    if (!value.isObject())
        return Reading::Skipped;
    const QJsonObject o = value.toObject();
    ReadLaterItem item;
    for (const auto &[key, target] :
         {std::pair{"chatId"_L1, &item.chatId}, std::pair{"messageId"_L1, &item.messageId}}) {
        const QJsonValue v = o.value(key);
        // A missing id means Skipped, an id of the wrong type Malformed: {"chatId":5} is skipped,
        // while {"chatId":"5","messageId":7} is malformed.
        if (v.isUndefined())
            return Reading::Skipped;
        const std::optional<qint64> n = integerOf(v);
        if (!n)
            return Reading::Malformed;
        *target = *n;
    }
    for (const auto &[key, target] :
         {std::pair{"chatTitle"_L1, &item.chatTitle}, std::pair{"preview"_L1, &item.preview}}) {
        const QJsonValue v = o.value(key);
        // An absent optional field keeps its default, but an explicit JSON null is not undefined
        // and makes the element malformed.
        if (v.isUndefined())
            continue;
        if (!v.isString())
            return Reading::Malformed;
        *target = v.toString().trimmed();
    }
    for (const auto &[key, target] : {std::pair{"date"_L1, &item.date}, std::pair{"addedAt"_L1, &item.addedAt}}) {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            continue;
        const std::optional<qint64> n = integerOf(v);
        if (!n)
            return Reading::Malformed;
        *target = *n;
    }
    // Only the JSON true reads as read; any other value as not read.
    item.read = o.value("read"_L1).isBool() && o.value("read"_L1).toBool();
    // Written only after each field has been read, so a rejected element leaves the caller's item
    // untouched; a null out just classifies.
    if (out)
        *out = std::move(item);
    return Reading::Item;
}

QByteArray ReadLaterItem::toJsonText() const
{
    QByteArray out = "{\"chatId\":" + QByteArray::number(chatId) + ",\"messageId\":" + QByteArray::number(messageId);
    out += ",\"chatTitle\":" + quoted(chatTitle) + ",\"preview\":" + quoted(preview);
    out += ",\"date\":" + QByteArray::number(date) + ",\"addedAt\":" + QByteArray::number(addedAt);
    out += ",\"read\":" + QByteArray(read ? "true" : "false") + '}';
    return out;
}
