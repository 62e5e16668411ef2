/*
 * Reads typed values out of TDLib JSON, where 64-bit integers may come as texts and fields may be
 * absent. The integer readers share toInteger, which passes numbers not held as integers on to
 * truncatedInteger for the range check. Except for str and type, a value of the wrong kind reads
 * like a missing one.
 */
#include "json_helpers.h"

#include "platform/app_errors.h"

#include <QJsonArray>
#include <QJsonValue>
#include <cmath>

namespace TdJson {

std::optional<QString> str(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw TypeError(QStringLiteral("Expected a text under \"%1\"").arg(key));
    return v.toString();
}

std::optional<QString> type(const QJsonObject &object) { return str(object, QLatin1StringView("@type")); }

std::optional<qint64> truncatedInteger(double number)
{
    // Rounds toward zero on both sides: 2.9 gives 2 and -2.9 gives -2.
    const double d = std::trunc(number);
    // -2^63 and 2^63 are exact doubles; the range check comes before the cast (NaN fails it).
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        return std::nullopt;
    return static_cast<qint64>(d);
}

std::optional<qint64> exactInteger(double number)
{
    // NaN is unequal to itself and stops here; an infinity passes this test and is turned away by
    // the range check in truncatedInteger.
    if (std::trunc(number) != number)
        return std::nullopt;
    return truncatedInteger(number);
}

std::optional<qint64> toInteger(const QJsonValue &v)
{
    if (v.isDouble()) {
        const QVariant variant = v.toVariant();
        // Qt holds whole numbers that fit as 64-bit integers. Taking them directly keeps every
        // digit, while a detour through double would turn 9007199254740993 into 9007199254740992.
        if (variant.typeId() == QMetaType::LongLong)
            return variant.toLongLong();
        return truncatedInteger(v.toDouble());
    }
    if (v.isString()) {
        bool ok = false;
        // The whole text must be an integer: "1.5" gives nothing, although the number 1.5 gives 1.
        const qint64 n = v.toString().toLongLong(&ok, 10);
        if (!ok)
            return std::nullopt;
        return n;
    }
    return std::nullopt;
}

std::optional<qint64> integer(const QJsonObject &object, QLatin1StringView key) { return toInteger(object.value(key)); }

std::optional<bool> boolean(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue v = object.value(key);
    if (v.isBool())
        return v.toBool();
    // Any number but 0 counts as true; a text such as "true" gives nothing.
    if (v.isDouble())
        return v.toDouble() != 0.0;
    return std::nullopt;
}

std::optional<double> dbl(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue v = object.value(key);
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        if (!ok)
            return std::nullopt;
        return d;
    }
    return std::nullopt;
}

std::optional<QJsonObject> obj(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue v = object.value(key);
    if (!v.isObject())
        return std::nullopt;
    return v.toObject();
}

std::optional<QList<QJsonObject>> objects(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue v = object.value(key);
    if (!v.isArray())
        return std::nullopt;
    const QJsonArray array = v.toArray();
    QList<QJsonObject> result;
    result.reserve(array.size());
    for (const QJsonValue &e : array) {
        // Other elements are skipped, so the result can be shorter than the array and its indexes
        // need not match. An empty array gives an empty list, not nothing.
        if (e.isObject())
            result.append(e.toObject());
    }
    return result;
}

std::optional<QList<qint64>> int64Array(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue v = object.value(key);
    if (!v.isArray())
        return std::nullopt;
    const QJsonArray array = v.toArray();
    QList<qint64> result;
    result.reserve(array.size());
    for (const QJsonValue &e : array) {
        if (const auto n = toInteger(e))
            result.append(*n);
    }
    return result;
}

QString typeOf(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue v = object.value(key);
    if (!v.isObject())
        return {};
    const QJsonValue t = v.toObject().value(QLatin1StringView("@type"));
    // Unlike type(), this does not throw when "@type" is not a text.
    return t.isString() ? t.toString() : QString();
}

} // namespace TdJson
