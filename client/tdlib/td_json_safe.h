#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// Lenient text readers for the parsers: a value that is not a text reads as nothing
// instead of raising, so one odd field never loses a whole message.
namespace TdText {

inline std::optional<QString> str(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue v = object.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

// The text under key, or the empty text.
inline QString strOr(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue v = object.value(key);
    return v.isString() ? v.toString() : QString();
}

// "@type" of the object, or the empty text.
inline QString type(const QJsonObject &object) { return strOr(object, QLatin1StringView("@type")); }

inline std::optional<QString> typeOpt(const QJsonObject &object) { return str(object, QLatin1StringView("@type")); }

// A name or title from outside as it is shown: without the explicit direction controls
// (embeddings, overrides, isolates), so that "\u202Egnp.exe" cannot show as "exe.png" nor
// reorder the text around it.
inline QString name(QString text)
{
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
    });
    return text;
}

inline std::optional<QString> name(const QJsonObject &object, QLatin1StringView key)
{
    if (std::optional<QString> text = str(object, key))
        return name(std::move(*text));
    return std::nullopt;
}

inline QString nameOr(const QJsonObject &object, QLatin1StringView key) { return name(strOr(object, key)); }

} // namespace TdText
