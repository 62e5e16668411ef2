#include "phone_input_format.h"

#include "country.h"

#include <phonenumbers/asyoutypeformatter.h>
#include <phonenumbers/phonenumberutil.h>

#include <memory>
#include <string>

using i18n::phonenumbers::AsYouTypeFormatter;
using i18n::phonenumbers::PhoneNumberUtil;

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
    const std::unique_ptr<AsYouTypeFormatter> formatter(PhoneNumberUtil::GetInstance()->GetAsYouTypeFormatter("ZZ"));
    if (!formatter)
        return u'+' + d;
    std::string output;
    formatter->InputDigit('+', &output);
    for (const QChar c : d)
        formatter->InputDigit(static_cast<char32_t>(c.unicode()), &output);
    const QString result = QString::fromStdString(output).trimmed();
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
