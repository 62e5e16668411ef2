#include "phone_input_format.h"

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
    const PhoneNumberUtil *util = PhoneNumberUtil::GetInstance();
    if (digits.startsWith(u'0'))
        return {};
    // Calling codes have one to three digits; the longest known one wins.
    for (int length = qMin(3, int(digits.size())); length >= 1; --length) {
        const int code = digits.left(length).toInt();
        std::string region;
        util->GetRegionCodeForCountryCode(code, &region);
        if (region == "ZZ" || region.empty())
            continue;
        // "001" and the like are non-geographic codes.
        QString flag;
        if (region.size() == 2) {
            for (const char letter : region)
                flag += QString::fromUcs4(std::u32string(1, char32_t(0x1F1E6 + (letter - 'A'))).data(), 1);
        }
        return {digits.left(length), flag};
    }
    return {};
}
