/*
 * Exports libphonenumber operations under C names, so that they can be looked up by plain symbol
 * text. Exceptions are caught inside each function and become an empty text, so none crosses the
 * plugin boundary.
 */
#include "phone_numbers_plugin.h"

#include <phonenumbers/asyoutypeformatter.h>
#include <phonenumbers/phonenumberutil.h>

#include <memory>
#include <string>

using i18n::phonenumbers::AsYouTypeFormatter;
using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

extern "C" Q_DECL_EXPORT QString vesk_phone_international(const QString &plusDigits)
{
    try {
        const PhoneNumberUtil *util = PhoneNumberUtil::GetInstance();
        PhoneNumber number;
        // "ZZ" is the library's unknown region: with no default country to fall back on, the
        // number must carry its own "+" and country code.
        if (util->Parse(plusDigits.toStdString(), "ZZ", &number) != PhoneNumberUtil::NO_PARSING_ERROR)
            return {};
        std::string formatted;
        util->Format(number, PhoneNumberUtil::INTERNATIONAL, &formatted);
        return QString::fromStdString(formatted);
    } catch (...) {
        return {};
    }
}

extern "C" Q_DECL_EXPORT QString vesk_phone_region(const QString &digits)
{
    try {
        const PhoneNumberUtil *util = PhoneNumberUtil::GetInstance();
        PhoneNumber number;
        if (util->Parse("+" + digits.toStdString(), "ZZ", &number) != PhoneNumberUtil::NO_PARSING_ERROR)
            return {};
        std::string region;
        util->GetRegionCodeForNumber(number, &region);
        return QString::fromStdString(region);
    } catch (...) {
        return {};
    }
}

extern "C" Q_DECL_EXPORT QString vesk_phone_as_you_type(const QString &digits)
{
    try {
        // The library hands over a newly allocated formatter that the caller must delete.
        const std::unique_ptr<AsYouTypeFormatter> formatter(
            PhoneNumberUtil::GetInstance()->GetAsYouTypeFormatter("ZZ"));
        if (!formatter)
            return {};
        std::string output;
        // The plus goes in first so that the following digits are read as a country code.
        formatter->InputDigit('+', &output);
        // Each call replaces output with the whole text so far, so only the last result counts.
        for (const QChar c : digits)
            formatter->InputDigit(static_cast<char32_t>(c.unicode()), &output);
        // The formatter can end on a separator while more digits are expected, hence the trim.
        return QString::fromStdString(output).trimmed();
    } catch (...) {
        return {};
    }
}
