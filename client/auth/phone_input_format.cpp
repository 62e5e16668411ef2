/*
 * Reduces typed text to its ASCII digits, then formats those as a phone number or matches them to
 * a country, keeping no state between calls.
 */
#include "phone_input_format.h"

#include "country.h"
#include "tdlib/phone_numbers.h"

#include <memory>
#include <string>

QString PhoneInputFormat::digits(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            out.append(c);
    }
    return out;
}

QString PhoneInputFormat::formatAsYouType(const QString &text)
{
    const QString d = digits(text);
    if (d.isEmpty())
        return QStringLiteral("+");
    const QString result = PhoneNumbers::asYouType(d);
    // A result that lost or gained digits would alter the number being typed, so it is dropped: an
    // empty result for 4930 gives +4930.
    if (digits(result) != d)
        return u'+' + d;
    return result;
}

PhoneInputFormat::Detected PhoneInputFormat::detectCountry(const QString &digits)
{
    const std::optional<Country> country = Country::match(digits);
    if (!country)
        return {};
    return {country->dialCode, country->flag()};
}
