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

inline std::optional<QString> typeOpt(const QJsonObject &object)
{
    return str(object, QLatin1StringView("@type"));
}

} // namespace TdText
