#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// Typed readers on a TDLib object. Each gives nothing for a missing or mistyped value,
// except str and type, which throw TypeError for a present value that is not a text.
namespace TdJson {

std::optional<QString> str(const QJsonObject &object, QLatin1StringView key);
std::optional<QString> type(const QJsonObject &object);
// Integers, doubles (truncated toward zero) and decimal texts.
std::optional<qint64> integer(const QJsonObject &object, QLatin1StringView key);
inline std::optional<qint64> int64(const QJsonObject &object, QLatin1StringView key) { return integer(object, key); }
std::optional<bool> boolean(const QJsonObject &object, QLatin1StringView key);
std::optional<double> dbl(const QJsonObject &object, QLatin1StringView key);
std::optional<QJsonObject> obj(const QJsonObject &object, QLatin1StringView key);
std::optional<QList<QJsonObject>> objects(const QJsonObject &object, QLatin1StringView key);
std::optional<QList<qint64>> int64Array(const QJsonObject &object, QLatin1StringView key);

// The integer rule applied to one value.
std::optional<qint64> toInteger(const QJsonValue &value);

// A JSON number as a 64-bit integer, truncated toward zero; nothing for NaN or a value
// outside the 64-bit range. Every double that becomes an integer goes through here.
std::optional<qint64> truncatedInteger(double number);
// The same, but only for a number without a fractional part.
std::optional<qint64> exactInteger(double number);

// "@type" of a nested object, or an empty text.
QString typeOf(const QJsonObject &object, QLatin1StringView key);

} // namespace TdJson
